/*
 * Routes a demonstration script's commands and point lookups to handlers. Commands and components
 * are stored under trimmed upper-case names. HandleCommand runs the first matching registered
 * command, then offers the word to each demo-support module until one claims it. ResolvePoint
 * follows the same order for screen points. The Add helpers wrap procedures, notifications,
 * booleans, integers and colours as commands reading the first argument.
 */
#include "demo/QpDemoDispatch.h"

#include "framework/QpApplication.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>
#include <limits>

// Turns each script argument into its text plus a Numeric flag; a non-numeric argument gets Number
// 0.
TQpDemoParams DemoParams(const TQpDemoScriptParams& params)
{
    TQpDemoParams result;
    for (int i = 0; i < params.Count(); ++i) {
        TQpDemoArgument argument;
        argument.Text = params.Text(i);
        const std::optional<double> number = params.Number(i);
        argument.Numeric = number.has_value();
        argument.Number = number.value_or(0.0);
        result.push_back(argument);
    }
    return result;
}

// Keeps, in module order, only the application's modules that implement IQpDemoSupport.
std::vector<IQpDemoSupport*> DemoSupportModules(const TQpApplication& application)
{
    std::vector<IQpDemoSupport*> modules;
    for (int i = 0; i < application.ModuleCount(); ++i)
        if (auto* support = dynamic_cast<IQpDemoSupport*>(application.Modules(i)))
            modules.push_back(support);
    return modules;
}

namespace {

// Argument 0 rounded to 32 bits; an error through the player when it is numeric but out of range.
std::optional<std::int64_t> IntegerArgument(IQpDemoPlayer* player, const TQpDemoScriptParams& params)
{
    // A non-numeric argument yields nullopt without an error. Only a numeric one outside the
    // signed 32-bit range reports kDemoInvalidArguments, and then the command calls nothing.
    if (!params.IsNumeric(0))
        return std::nullopt;
    const std::optional<std::int64_t> value =
        params.Rounded(0, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (!value && player)
        player->Error(kDemoInvalidArguments);
    return value;
}

// The centre of a menu item or a toolbar button on the screen; false when it shows nowhere.
bool ActionCentre(QAction* action, QPoint& point)
{
    // An open pop-up menu holding the item first, as the user sees it.
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        // An invalid rectangle means the open pop-up does not hold this action, so the search
        // moves on to the action's owners.
        const QRect rect = popup->actionGeometry(action);
        if (rect.isValid()) {
            point = popup->mapToGlobal(rect.center());
            return true;
        }
    }
    // Otherwise the first visible menu bar, toolbar button or menu holding the action gives the
    // point; hidden ones are passed over.
    for (QObject* owner : action->associatedObjects()) {
        if (auto* bar = qobject_cast<QMenuBar*>(owner)) {
            const QRect rect = bar->actionGeometry(action);
            if (rect.isValid() && bar->isVisible()) {
                point = bar->mapToGlobal(rect.center());
                return true;
            }
        } else if (auto* toolbar = qobject_cast<QToolBar*>(owner)) {
            QWidget* button = toolbar->widgetForAction(action);
            if (button && button->isVisible()) {
                point = button->mapToGlobal(QPoint(button->width() / 2, button->height() / 2));
                return true;
            }
        } else if (auto* menu = qobject_cast<QMenu*>(owner)) {
            const QRect rect = menu->actionGeometry(action);
            if (rect.isValid() && menu->isVisible()) {
                point = menu->mapToGlobal(rect.center());
                return true;
            }
        }
    }
    return false;
}

} // namespace

void TQpDemoDispatch::AddCommand(const QString& name,
                                 std::function<void(IQpDemoPlayer*, const TQpDemoScriptParams&)> run)
{
    // A duplicate name is still appended, but the earlier entry wins because lookup stops at the
    // first match.
    m_commands.push_back({name.trimmed().toUpper(), std::move(run)});
}

void TQpDemoDispatch::AddDemoProcedure(const QString& name, std::function<void()> method)
{
    AddCommand(name, [method = std::move(method)](IQpDemoPlayer*, const TQpDemoScriptParams&) { method(); });
}

void TQpDemoDispatch::AddDemoNotify(const QString& name, QObject* sender,
                                    std::function<void(QObject*)> method)
{
    // The sender is held through a QPointer, so a destroyed sender reaches the method as null.
    AddCommand(name, [sender = QPointer<QObject>(sender), method = std::move(method)](
                         IQpDemoPlayer*, const TQpDemoScriptParams&) { method(sender.data()); });
}

void TQpDemoDispatch::AddDemoBoolean(const QString& name, bool fallback, std::function<void(bool)> method)
{
    AddCommand(name,
               [fallback, method = std::move(method)](IQpDemoPlayer*, const TQpDemoScriptParams& params) {
                   // No arguments give the fallback. Otherwise any nonzero number is true, and a
                   // non-numeric first argument counts as false.
                   if (params.Count() == 0)
                       method(fallback);
                   else
                       method(params.Number(0).value_or(0.0) != 0.0);
               });
}

void TQpDemoDispatch::AddDemoInteger(const QString& name, int fallback, std::function<void(int)> method)
{
    AddCommand(name, [fallback, method = std::move(method)](IQpDemoPlayer* player,
                                                            const TQpDemoScriptParams& params) {
        if (!params.IsNumeric(0)) {
            method(fallback);
        } else if (const std::optional<std::int64_t> value = IntegerArgument(player, params)) {
            method(static_cast<int>(*value));
        }
    });
}

void TQpDemoDispatch::AddDemoColor(const QString& name, std::uint32_t fallback,
                                   std::function<void(std::uint32_t)> method)
{
    AddCommand(name, [fallback, method = std::move(method)](IQpDemoPlayer* player,
                                                            const TQpDemoScriptParams& params) {
        if (!params.IsNumeric(0)) {
            method(fallback);
        } else if (const std::optional<std::int64_t> value = IntegerArgument(player, params)) {
            // The value is reinterpreted as unsigned 32-bit, so -1 becomes 0xFFFFFFFF.
            method(static_cast<std::uint32_t>(*value));
        }
    });
}

void TQpDemoDispatch::AddDemoComponent(const QString& name, QObject* component)
{
    m_components.push_back({name.trimmed().toUpper(), component});
}

void TQpDemoDispatch::AddDemoButton(const QString& name, QWidget* button, std::function<void()> method)
{
    // The same name registers the widget for ResolvePoint and the method as a command.
    AddDemoComponent(name, button);
    AddDemoProcedure(name, std::move(method));
}

void TQpDemoDispatch::AddDemoButtonNotify(const QString& name, QWidget* button,
                                          std::function<void(QObject*)> method)
{
    AddDemoComponent(name, button);
    AddDemoNotify(name, button, std::move(method));
}

bool TQpDemoDispatch::HandleCommand(IQpDemoPlayer* player, TQpDemoScriptUserAction& action) const
{
    for (const TCommand& command : m_commands) {
        if (command.Name == action.Word()) {
            command.Run(player, action.Params());
            return true;
        }
    }
    if (!m_modules)
        return false;
    // The arguments are converted once and shared by every module, and a module claims the command
    // by setting handled.
    const TQpDemoParams params = DemoParams(action.Params());
    for (IQpDemoSupport* module : m_modules()) {
        bool handled = false;
        module->DemoCommand(player, action.Word(), handled, &action, params);
        if (handled)
            return true;
    }
    return false;
}

bool TQpDemoDispatch::ResolvePoint(IQpDemoPlayer* player, const TQpDemoScriptParams& params,
                                   QPoint& point) const
{
    const QString name = params.Text(0).trimmed().toUpper();
    for (const TComponent& entry : m_components) {
        // Destroyed components are skipped, so a later entry with the same name may still match.
        if (entry.Name != name || !entry.Component)
            continue;
        if (auto* widget = qobject_cast<QWidget*>(entry.Component.data())) {
            point = widget->mapToGlobal(QPoint(widget->width() / 2, widget->height() / 2));
            return true;
        }
        // An action with no visible place falls through to the next entry and then to the modules.
        if (auto* action = qobject_cast<QAction*>(entry.Component.data());
            action && ActionCentre(action, point))
            return true;
    }
    if (!m_modules)
        return false;
    const TQpDemoParams demoParams = DemoParams(params);
    for (IQpDemoSupport* module : m_modules()) {
        bool handled = false;
        QPoint found;
        // The first module to set handled decides the point. found is fresh for each module, so
        // one module's point never reaches the next.
        module->DemoPoint(player, demoParams, handled, found);
        if (handled) {
            point = found;
            return true;
        }
    }
    return false;
}
