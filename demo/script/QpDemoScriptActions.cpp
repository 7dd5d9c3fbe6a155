/*
 * Turns one script line into an action object, and implements how actions read their arguments and
 * advance. CreateDemoAction splits the line into an upper-case word and argument text, then parses
 * the arguments. It looks the word up in a table of built-ins; a word with no entry becomes a user
 * action, which the player's HandleCommand must carry out. Built-in clicks and drags are macros
 * whose sub-actions all receive the same arguments and run one after another, one sub-action step
 * per Step call.
 */
#include "demo/script/QpDemoScriptActions.h"

#include "demo/script/QpDemoScript.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace {

// Seconds as whole milliseconds, for times up to a day; longer or not finite is out of range.
std::optional<std::int64_t> SecondsToMilliseconds(double seconds)
{
    // The negated test also rejects NaN, because every comparison with NaN is false. A negative
    // time within range passes and becomes 0 on the next line: -2.5 s gives max(0, -2500) = 0.
    constexpr double kLongest = 24.0 * 3600.0;
    if (!(seconds >= -kLongest && seconds <= kLongest))
        return std::nullopt;
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(std::nearbyint(seconds * 1000.0)));
}

// Its only caller checks IsNumeric(index) first, so the optional is engaged. Rounding and then
// clamping keeps the cast defined: 3e10 becomes INT_MAX.
int ClampedCoordinate(const TQpDemoScriptParams& params, int index)
{
    const std::optional<double> value = params.Number(index);
    const double clamped = std::clamp(std::nearbyint(*value), double(std::numeric_limits<int>::min()),
                                      double(std::numeric_limits<int>::max()));
    return static_cast<int>(clamped);
}

} // namespace

// The player may be null. A null `params` leaves the action with default-constructed arguments.
TQpDemoScriptAction::TQpDemoScriptAction(IQpDemoScriptPlayer* player, const TQpDemoScriptParams* params)
    : m_player(player)
{
    if (params)
        m_params.Assign(*params);
}

// Start and the first Advance run in the same call, so an action gets one Advance even if Start
// already finished it.
void TQpDemoScriptAction::Step()
{
    if (!m_started) {
        m_started = true;
        Start();
    }
    Advance();
}

TQpDemoPointArgument DemoPointArgument(const TQpDemoScriptParams& params)
{
    // If either coordinate is a string or absent, the result is the default: Named true and Screen
    // (0,0), so the player resolves a name. For example, (10, 20.6) gives QPoint(10, 21).
    if (!params.IsNumeric(0) || !params.IsNumeric(1))
        return {};
    // Parsed numbers are finite, so clamping is all a coordinate needs.
    return {false, QPoint(ClampedCoordinate(params, 0), ClampedCoordinate(params, 1))};
}

std::optional<std::int64_t> TQpDemoScriptPauseAction::Milliseconds() const
{
    // A string or absent argument gives the one-second default. Only a number beyond ±24 h gives
    // nothing, e.g. 90000.
    const std::optional<double> seconds = Params().Number(0);
    return seconds ? SecondsToMilliseconds(*seconds) : std::optional<std::int64_t>(1000);
}

TQpDemoScriptBalloonAction::TTextKind TQpDemoScriptBalloonAction::TextKind() const
{
    const QString text = Text();
    // The prefix needs at least one more character, so a lone "%" or "&" is plain text. "%" is
    // tested first, so "%&x" is a script key.
    if (text.size() > 1 && text.startsWith(QLatin1Char('%')))
        return TTextKind::ScriptKey;
    if (text.size() > 1 && text.startsWith(QLatin1Char('&')))
        return TTextKind::LocalizedId;
    return TTextKind::Plain;
}

std::optional<QString>
TQpDemoScriptBalloonAction::ShownText(const TQpDemoScript& script, int languageId, int defaultLanguageId,
                                      const std::function<QString(int)>& localized) const
{
    const QString text = Text();
    switch (TextKind()) {
    case TTextKind::ScriptKey:
        return script.GetText(text.mid(1), languageId, defaultLanguageId);
    case TTextKind::LocalizedId: {
        // The identifier must be a whole decimal number from 0 to INT32_MAX. "&12" and "&+12" call
        // localized(12); "&-1" and "&12a" give nothing. An empty `localized` yields an empty text,
        // not nothing.
        const std::optional<std::int64_t> id = DemoDecimalInteger(QStringView(text).mid(1));
        if (!id || *id < 0 || *id > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return localized ? localized(static_cast<int>(*id)) : QString();
    }
    case TTextKind::Plain:
        break;
    }
    return text;
}

std::optional<std::int64_t> TQpDemoScriptBalloonAction::DisplayMilliseconds() const
{
    const std::optional<double> seconds = Params().Number(1);
    return seconds ? SecondsToMilliseconds(*seconds) : std::optional<std::int64_t>(3000);
}

int TQpDemoScriptBalloonAction::Placement() const
{
    const std::optional<double> placement = Params().Number(2);
    // A missing argument, a string, a value of 0 or less, a value above 4, or NaN all mean
    // automatic. Inside the range the value is rounded and raised to at least 1: 0.3 gives 1, 2.5
    // gives 2 under the default ties-to-even rounding, and 4 gives 4.
    if (!placement || !(*placement > 0.0 && *placement <= 4.0))
        return 0;
    return std::max(1, static_cast<int>(std::nearbyint(*placement)));
}

std::optional<int> TQpDemoScriptMouseSpeedAction::Speed() const
{
    // Rounded rejects anything outside 32 bits. The mask then keeps the low 16 bits of the
    // two's-complement form, so 70000 gives 4464 and -1 gives 65535.
    const std::optional<std::int64_t> speed = Params().Rounded(0, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max());
    if (!speed)
        return std::nullopt;
    return static_cast<int>(static_cast<std::uint64_t>(*speed) & 0xFFFFu);
}

void TQpDemoScriptMacroAction::Step()
{
    // For a user action, this first call is where HandleCommand runs, before the sub-action list
    // is examined. Each call then steps only the current sub-action once. A sub-action that
    // finishes moves the index, and the next one starts on the following call. A macro with no
    // sub-actions is done after its first Step.
    TQpDemoScriptAction::Step();
    if (IsDone())
        return;
    TQpDemoScriptAction& current = *m_actions[m_current];
    current.Step();
    if (current.IsDone())
        ++m_current;
}

void TQpDemoScriptMacroAction::Suspend()
{
    if (!IsDone())
        m_actions[m_current]->Suspend();
}

void TQpDemoScriptMacroAction::Resume()
{
    if (!IsDone())
        m_actions[m_current]->Resume();
}

void TQpDemoScriptMacroAction::Abort()
{
    if (!IsDone())
        m_actions[m_current]->Abort();
}

void TQpDemoScriptMacroAction::Add(std::unique_ptr<TQpDemoScriptAction> action)
{
    // Dropping null keeps every slot that Step, Suspend, Resume and Abort dereference non-null.
    if (action)
        m_actions.push_back(std::move(action));
}

TQpDemoScriptUserAction::TQpDemoScriptUserAction(IQpDemoScriptPlayer* player, const QString& word,
                                                 const TQpDemoScriptParams* params)
    : TQpDemoScriptMacroAction(player, params), m_word(word.trimmed().toUpper())
{
}

void TQpDemoScriptUserAction::Start()
{
    // Without a player nothing happens, and unless sub-actions were added the action is done at
    // once. A player that declines the word gets the unknown-command error.
    if (Player() && !Player()->HandleCommand(*this))
        Player()->Error(DemoUnknownCommand(m_word));
}

TQpDemoCommandLine SplitDemoCommandLine(const QString& line)
{
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    TQpDemoCommandLine result;
    qsizetype pos = 0;
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    const qsizetype start = pos;
    // Only spaces and tabs separate words here, and the word also stops at "(". So "Pause(2)"
    // gives word "PAUSE" with arguments "(2)", and "  mouseTo 10, 20" gives "MOUSETO" with "10,
    // 20".
    while (pos < line.size() && !isBlank(line[pos]) && line[pos] != QLatin1Char('('))
        ++pos;
    result.Word = line.mid(start, pos - start).toUpper();
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    result.Arguments = line.mid(pos);
    result.HasArguments = !result.Arguments.isEmpty();
    const QChar first = result.Word.isEmpty() ? QChar() : result.Word[0];
    // An empty word covers blank lines and lines of only spaces and tabs. "//note" and "#x" are
    // comments by their first character.
    result.IsComment = result.Word.isEmpty() || first == QLatin1Char('#') || first == QLatin1Char('*') ||
                       first == QLatin1Char('/') || first == QLatin1Char(';');
    return result;
}

namespace {

using TPlayer = IQpDemoScriptPlayer;
using TParams = TQpDemoScriptParams;

template <typename T> std::unique_ptr<TQpDemoScriptAction> Make(TPlayer* player, const TParams* params)
{
    return std::make_unique<T>(player, params);
}

// A built-in macro: its sub-actions all take the line's arguments.
std::unique_ptr<TQpDemoScriptAction>
Macro(TPlayer* player, const TParams* params,
      std::initializer_list<std::unique_ptr<TQpDemoScriptAction> (*)(TPlayer*, const TParams*)> parts)
{
    // Every part is built from the same player and arguments, so in MOUSECLICK the move, the press
    // and the release all see the line's target point.
    auto macro = std::make_unique<TQpDemoScriptMacroAction>(player, params);
    for (auto part : parts)
        macro->Add(part(player, params));
    return macro;
}

using TFactory = std::unique_ptr<TQpDemoScriptAction> (*)(TPlayer*, const TParams*);

struct TBuiltIn
{
    const char* Word;
    TFactory Create;
};

// In the order words are compared; the first match wins.
const TBuiltIn kBuiltIns[] = {
    {"PAUSE", Make<TQpDemoScriptPauseAction>},
    {"MESSAGE", Make<TQpDemoScriptBalloonAction>},
    {"MOUSETO", Make<TQpDemoScriptMouseToAction>},
    {"MOUSEMOVE", Make<TQpDemoScriptMouseMoveAction>},
    {"MOUSECURVEDMOVE", Make<TQpDemoScriptMouseCurvedMoveAction>},
    {"MOUSECLICK",
     [](TPlayer* p, const TParams* a) {
         return Macro(p, a,
                      {Make<TQpDemoScriptMouseMoveAction>, Make<TQpDemoScriptMouseLeftDownAction>,
                       Make<TQpDemoScriptMouseLeftUpAction>});
     }},
    {"MOUSELEFTCLICK", nullptr},
    {"MOUSEDRAG",
     [](TPlayer* p, const TParams* a) {
         // Pressing first makes the curved move drag from the player's current pointer position to
         // the target before the release.
         return Macro(p, a,
                      {Make<TQpDemoScriptMouseLeftDownAction>, Make<TQpDemoScriptMouseCurvedMoveAction>,
                       Make<TQpDemoScriptMouseLeftUpAction>});
     }},
    {"MOUSEDRAGANDDROP", nullptr},
    {"MOUSEDBLCLICK",
     [](TPlayer* p, const TParams* a) {
         return Macro(p, a,
                      {Make<TQpDemoScriptMouseCurvedMoveAction>, Make<TQpDemoScriptMouseLeftDownAction>,
                       Make<TQpDemoScriptMouseLeftUpAction>, Make<TQpDemoScriptMouseLeftDownAction>,
                       Make<TQpDemoScriptMouseLeftUpAction>});
     }},
    {"MOUSELEFTDBLCLICK", nullptr},
    {"MOUSERIGHTCLICK",
     [](TPlayer* p, const TParams* a) {
         return Macro(p, a,
                      {Make<TQpDemoScriptMouseCurvedMoveAction>, Make<TQpDemoScriptMouseRightDownAction>,
                       Make<TQpDemoScriptMouseRightUpAction>});
     }},
    {"MOUSEDOWN", Make<TQpDemoScriptMouseLeftDownAction>},
    {"MOUSELEFTDOWN", nullptr},
    {"MOUSEUP", Make<TQpDemoScriptMouseLeftUpAction>},
    {"MOUSELEFTUP", nullptr},
    {"MOUSERIGHTDOWN", Make<TQpDemoScriptMouseRightDownAction>},
    {"MOUSERIGHTUP", Make<TQpDemoScriptMouseRightUpAction>},
    {"MOUSESPEED", Make<TQpDemoScriptMouseSpeedAction>},
};

// A word whose entry has no factory is another name of the word before it.
TFactory FactoryOf(const QString& word)
{
    // Each entry with a factory becomes the current one, so an alias resolves to the nearest
    // factory above it: "MOUSELEFTCLICK" gives the MOUSECLICK macro. Matching is exact, which
    // works because CreateDemoAction passes the upper-cased word.
    TFactory previous = nullptr;
    for (const TBuiltIn& entry : kBuiltIns) {
        if (entry.Create)
            previous = entry.Create;
        if (word == QLatin1String(entry.Word))
            return previous;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<TQpDemoScriptAction> CreateDemoAction(IQpDemoScriptPlayer* player, const QString& line,
                                                      QString* error)
{
    const TQpDemoCommandLine command = SplitDemoCommandLine(line);
    // A comment returns nullptr without touching `error`, so a null result alone does not mean
    // failure.
    if (command.IsComment)
        return nullptr;
    TQpDemoScriptParams params;
    // A number that does not convert, such as "3000000000" or "12-3", fails the whole line. Bare
    // words and quoted text never fail.
    if (!params.Parse(command.Arguments)) {
        if (error)
            *error = kDemoInvalidArguments;
        return nullptr;
    }
    if (const TFactory create = FactoryOf(command.Word))
        return create(player, &params);
    // Any word without a table entry becomes a user action for the player's command handler.
    return std::make_unique<TQpDemoScriptUserAction>(player, command.Word, &params);
}
