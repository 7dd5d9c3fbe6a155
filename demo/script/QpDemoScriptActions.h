#pragma once
// The actions one script line becomes. Each keeps the player and its own copy of the line's arguments;
// the player steps it once per tick until it is done. The classes here read and check their arguments;
// how the pointer glides and how long a pause lasts is the player's.

#include "demo/script/QpDemoScriptParams.h"

#include <QPoint>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TQpDemoScript;
class TQpDemoScriptUserAction;

enum class TQpDemoButton
{
    LeftDown,
    LeftUp,
    RightDown,
    RightUp
};

class TQpDemoScriptBalloonAction;

// What an action sees of the player that runs it. A player that only reads scripts keeps the defaults
// of everything beyond the first two.
class IQpDemoScriptPlayer
{
public:
    virtual ~IQpDemoScriptPlayer() = default;
    // Reports an error that stops the playback.
    virtual void Error(const QString& text) = 0;
    // The command handler for a word no built-in action knows; false when nobody handled it.
    virtual bool HandleCommand(TQpDemoScriptUserAction& action) = 0;

    // Milliseconds of a clock that never goes back.
    virtual std::int64_t Now() const { return 0; }
    // Where the player believes the pointer is; every pointer action starts from it.
    virtual QPoint PointerPosition() const { return {}; }
    // Moves the player's pointer and the system pointer.
    virtual void SetPointerPosition(QPoint) {}
    // The named point of `params`; false when nobody knows the name.
    virtual bool ResolvePoint(const TQpDemoScriptParams&, QPoint&) { return false; }
    virtual int Speed() const { return 5; }
    virtual void SetSpeed(int) {}
    // One system button event for the logical button.
    virtual void SendButton(TQpDemoButton) {}
    // Shows `text` in a balloon pointing at `point` with tooltips off and the pointer hidden.
    virtual void ShowBalloon(QPoint, int /*placement*/, const QString& /*text*/) {}
    // Takes the balloon off the screen; tooltips and the pointer come back.
    virtual void HideBalloon() {}
    // The text a Message line shows; nothing when its "&" identifier is no number.
    virtual std::optional<QString> BalloonText(const TQpDemoScriptBalloonAction&) { return std::nullopt; }
};

class TQpDemoScriptAction
{
public:
    TQpDemoScriptAction(IQpDemoScriptPlayer* player, const TQpDemoScriptParams* params);
    TQpDemoScriptAction(const TQpDemoScriptAction&) = delete;
    TQpDemoScriptAction& operator=(const TQpDemoScriptAction&) = delete;
    virtual ~TQpDemoScriptAction() = default;

    virtual void Start() {}
    virtual bool IsDone() const { return true; }
    // The first call runs Start, every call then Advance.
    virtual void Step();
    virtual void Suspend() {}
    virtual void Resume() {}
    virtual void Abort() {}

    bool Started() const { return m_started; }
    IQpDemoScriptPlayer* Player() const { return m_player; }
    const TQpDemoScriptParams& Params() const { return m_params; }

protected:
    virtual void Advance() {}

private:
    IQpDemoScriptPlayer* m_player;
    TQpDemoScriptParams m_params;
    bool m_started = false;
};

// Where a pointer action goes: a screen point from two numbers, or a name (with the further
// arguments) for the player's point resolver.
struct TQpDemoPointArgument
{
    bool Named = true;
    QPoint Screen;
};
// Coordinates are rounded and clamped to 32 bits; a name when position 0 or 1 is not numeric.
TQpDemoPointArgument DemoPointArgument(const TQpDemoScriptParams& params);

// Holds the pointer where the player put it until its time has passed; time spent suspended does not
// count.
class TQpDemoScriptPauseAction : public TQpDemoScriptAction
{
public:
    using TQpDemoScriptAction::TQpDemoScriptAction;
    // A numeric argument in seconds, else one second; nothing when the number is out of range.
    std::optional<std::int64_t> Milliseconds() const;

    void Start() override;
    bool IsDone() const override { return m_elapsed >= m_duration; }
    void Resume() override;

protected:
    void Advance() override;
    void StartTimer(std::int64_t duration);

private:
    std::int64_t m_duration = 0;
    std::int64_t m_elapsed = 0;
    std::int64_t m_reference = 0;
};

// A pause that shows a balloon at the pointer.
class TQpDemoScriptBalloonAction : public TQpDemoScriptPauseAction
{
public:
    using TQpDemoScriptPauseAction::TQpDemoScriptPauseAction;
    ~TQpDemoScriptBalloonAction() override;
    enum class TTextKind
    {
        Plain,
        ScriptKey,
        LocalizedId
    };
    // Position 0 as text; with "%" a key of the script's language sections, with "&" a text number.
    QString Text() const { return Params().Text(0); }
    TTextKind TextKind() const;
    // The text shown: a "%" key from the language sections of `script`, a "&" number through
    // `localized`; nothing when what follows "&" is no number.
    std::optional<QString> ShownText(const TQpDemoScript& script, int languageId, int defaultLanguageId,
                                     const std::function<QString(int)>& localized) const;
    // Display time: a numeric position 1 in seconds, else 3 s; nothing when out of range.
    std::optional<std::int64_t> DisplayMilliseconds() const;
    // 1 to 4 chooses the corner that points at the pointer; 0 chooses automatically.
    int Placement() const;

    void Start() override;
    void Suspend() override;
    void Resume() override;

private:
    QPoint m_point;
    QString m_text;
    bool m_shown = false;
};

// A jump: the pointer is at the target after one step.
class TQpDemoScriptMouseToAction : public TQpDemoScriptAction
{
public:
    using TQpDemoScriptAction::TQpDemoScriptAction;
    TQpDemoPointArgument Target() const { return DemoPointArgument(Params()); }
    void Start() override;

protected:
    void Advance() override;
    // The target in screen pixels: the current position without arguments or when the name is unknown
    // (then with an error).
    QPoint ResolveTarget();

    QPoint m_target;
};

// A glide eased in and out whose duration follows the player's speed, straight or bowed.
class TQpDemoScriptMouseMoveAction : public TQpDemoScriptMouseToAction
{
public:
    using TQpDemoScriptMouseToAction::TQpDemoScriptMouseToAction;
    void Start() override;
    bool IsDone() const override { return m_done; }
    void Resume() override;

    // Where the pointer is a fraction `t` (0 to 1, before easing) of the way from `from` to `to`;
    // `bowDivisor` 0 glides straight.
    static QPoint GlidePoint(QPoint from, QPoint to, double t, int bowDivisor);
    // round(length × 20 / speed) milliseconds.
    static std::int64_t GlideDuration(QPoint from, QPoint to, int speed);

protected:
    void Advance() override;
    virtual int BowDivisor() const { return 0; }

private:
    QPoint m_start;
    std::int64_t m_duration = 0;
    std::int64_t m_elapsed = 0;
    std::int64_t m_reference = 0;
    bool m_done = false;
};

class TQpDemoScriptMouseCurvedMoveAction : public TQpDemoScriptMouseMoveAction
{
public:
    using TQpDemoScriptMouseMoveAction::TQpDemoScriptMouseMoveAction;

protected:
    int BowDivisor() const override { return 3; }
};

class TQpDemoScriptMouseSpeedAction : public TQpDemoScriptAction
{
public:
    using TQpDemoScriptAction::TQpDemoScriptAction;
    // The low 16 bits of the rounded argument; nothing when it is missing, not numeric or out of range.
    std::optional<int> Speed() const;
    void Start() override;
};

class TQpDemoScriptButtonAction : public TQpDemoScriptAction
{
public:
    TQpDemoScriptButtonAction(IQpDemoScriptPlayer* player, const TQpDemoScriptParams* params,
                              TQpDemoButton button)
        : TQpDemoScriptAction(player, params), m_button(button)
    {
    }
    TQpDemoButton Button() const { return m_button; }
    void Start() override;

private:
    TQpDemoButton m_button;
};

// The four button actions differ only in the button they press or release.
template <TQpDemoButton kButton> class TQpDemoScriptMouseButtonAction : public TQpDemoScriptButtonAction
{
public:
    TQpDemoScriptMouseButtonAction(IQpDemoScriptPlayer* player, const TQpDemoScriptParams* params)
        : TQpDemoScriptButtonAction(player, params, kButton)
    {
    }
};
using TQpDemoScriptMouseLeftDownAction = TQpDemoScriptMouseButtonAction<TQpDemoButton::LeftDown>;
using TQpDemoScriptMouseLeftUpAction = TQpDemoScriptMouseButtonAction<TQpDemoButton::LeftUp>;
using TQpDemoScriptMouseRightDownAction = TQpDemoScriptMouseButtonAction<TQpDemoButton::RightDown>;
using TQpDemoScriptMouseRightUpAction = TQpDemoScriptMouseButtonAction<TQpDemoButton::RightUp>;

// Runs its owned sub-actions one after the other.
class TQpDemoScriptMacroAction : public TQpDemoScriptAction
{
public:
    using TQpDemoScriptAction::TQpDemoScriptAction;

    bool IsDone() const override { return m_current >= m_actions.size(); }
    void Step() override;
    void Suspend() override;
    void Resume() override;
    void Abort() override;
    // A missing action is ignored.
    void Add(std::unique_ptr<TQpDemoScriptAction> action);

    std::size_t Count() const { return m_actions.size(); }
    TQpDemoScriptAction* Action(std::size_t index) const { return m_actions.at(index).get(); }
    std::size_t Current() const { return m_current; }

private:
    std::vector<std::unique_ptr<TQpDemoScriptAction>> m_actions;
    std::size_t m_current = 0;
};

// A word no built-in action knows: the player's command handler carries it out, or the playback stops
// with "Unknown command".
class TQpDemoScriptUserAction : public TQpDemoScriptMacroAction
{
public:
    TQpDemoScriptUserAction(IQpDemoScriptPlayer* player, const QString& word,
                            const TQpDemoScriptParams* params);
    const QString& Word() const { return m_word; }
    void Start() override;

private:
    QString m_word;
};

// One command line split up: the upper-case word and the argument text after it.
struct TQpDemoCommandLine
{
    QString Word;
    QString Arguments;
    bool HasArguments = false;
    // An empty word, or one that begins with "#", "*", "/" or ";".
    bool IsComment = true;
};
TQpDemoCommandLine SplitDemoCommandLine(const QString& line);

// The action of one script line; nullptr for a comment, and nullptr with `error` set when the argument
// text holds a number that does not convert.
std::unique_ptr<TQpDemoScriptAction> CreateDemoAction(IQpDemoScriptPlayer* player, const QString& line,
                                                      QString* error = nullptr);
