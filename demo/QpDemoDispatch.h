#pragma once
// How a script word that no built-in action knows is carried out, and how a named point is found: the
// demonstration module's own table of words and screen targets first, then every module that
// implements IQpDemoSupport, in module order. Holds no window; the targets are only looked at.

#include "demo/script/QpDemoScriptActions.h"
#include "documents/QpDemoSupport.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QObject;
class QWidget;
class TQpApplication;

// The arguments of a script line as modules see them.
TQpDemoParams DemoParams(const TQpDemoScriptParams& params);

// The modules of `application` that answer script words, in module order.
std::vector<IQpDemoSupport*> DemoSupportModules(const TQpApplication& application);

class TQpDemoDispatch
{
public:
    using TModules = std::function<std::vector<IQpDemoSupport*>()>;
    explicit TQpDemoDispatch(TModules modules = {}) : m_modules(std::move(modules)) {}

    // Names are kept in upper case; the first registration of a name wins.
    void AddDemoProcedure(const QString& name, std::function<void()> method);
    void AddDemoNotify(const QString& name, QObject* sender, std::function<void(QObject*)> method);
    // No argument: the default; a numeric argument: whether it is not 0; anything else: false.
    void AddDemoBoolean(const QString& name, bool fallback, std::function<void(bool)> method);
    // A numeric argument rounded (an out-of-range one is "Invalid arguments."), else the default. The
    // method clamps to its control's range.
    void AddDemoInteger(const QString& name, int fallback, std::function<void(int)> method);
    void AddDemoColor(const QString& name, std::uint32_t fallback, std::function<void(std::uint32_t)> method);
    // A named screen target: a widget's centre, or a menu or toolbar action's rectangle centre.
    void AddDemoComponent(const QString& name, QObject* component);
    void AddDemoButton(const QString& name, QWidget* button, std::function<void()> method);
    void AddDemoButtonNotify(const QString& name, QWidget* button, std::function<void(QObject*)> method);

    // The command handler: true when the table or a module carried out the action's word.
    bool HandleCommand(IQpDemoPlayer* player, TQpDemoScriptUserAction& action) const;
    // The named point of `params` in screen coordinates; false when nobody knows the name.
    bool ResolvePoint(IQpDemoPlayer* player, const TQpDemoScriptParams& params, QPoint& point) const;

private:
    struct TCommand
    {
        QString Name;
        std::function<void(IQpDemoPlayer*, const TQpDemoScriptParams&)> Run;
    };
    struct TComponent
    {
        QString Name;
        QPointer<QObject> Component;
    };

    void AddCommand(const QString& name, std::function<void(IQpDemoPlayer*, const TQpDemoScriptParams&)> run);

    TModules m_modules;
    std::vector<TCommand> m_commands;
    std::vector<TComponent> m_components;
};
