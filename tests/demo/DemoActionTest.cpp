/*
 * Checks the demo script command layer: SplitDemoCommandLine turns a line into an upper-cased word
 * and its argument text, and CreateDemoAction maps words to action classes. Some words become
 * macros of several mouse actions. Each action reads its arguments with defaults and bounds, and
 * words with no class of their own go to the player's HandleCommand, with refusals reported
 * through Error. TFakePlayer records each word it is asked about and each error, so the tests can
 * read the traffic afterwards.
 */
#include "demo/script/QpDemoScript.h"
#include "demo/script/QpDemoScriptActions.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <typeinfo>

namespace {

// Records errors and answers the words it is told to.
class TFakePlayer : public IQpDemoScriptPlayer
{
public:
    void Error(const QString& text) override { Errors.append(text); }
    // Words arrive upper-cased, so Known must hold the upper-case spelling for a word to be
    // accepted.
    bool HandleCommand(TQpDemoScriptUserAction& action) override
    {
        Handled.append(action.Word());
        return Known.contains(action.Word());
    }
    QStringList Errors;
    QStringList Handled;
    QStringList Known;
};

TEST(DemoActions, CommandLinesSplitIntoWordAndArguments)
{
    const struct
    {
        const char* Line;
        const char* Word;
        const char* Arguments;
        bool Comment;
    } cases[] = {
        {"  mouseMove\t 1, 2", "MOUSEMOVE", "1, 2", false},
        {"MouseClick(10, 20)", "MOUSECLICK", "(10, 20)", false},
        {"Pause", "PAUSE", "", false},
        {"// note", "//", "note", true},
        {"* note", "*", "note", true},
        {";x", ";X", "", true},
        {"#OD", "#OD", "", true},
        {"   ", "", "", true},
    };
    // Leading blanks and tabs are dropped and the word is upper-cased. A parenthesis ends the word
    // but stays in the arguments. Lines starting with //, *, ; or #, and blank lines, are
    // comments, and the marker itself stays in Word, as ";x" gives ";X".
    for (const auto& c : cases) {
        const TQpDemoCommandLine line = SplitDemoCommandLine(QString::fromUtf8(c.Line));
        EXPECT_EQ(line.Word, c.Word) << c.Line;
        EXPECT_EQ(line.Arguments, c.Arguments) << c.Line;
        EXPECT_EQ(line.IsComment, c.Comment) << c.Line;
    }
}

// MouseDown and MouseUp are aliases for the left-button actions. Click, drag and double-click
// words expand into fixed sequences of parts, and an unmatched word such as SeparationBlurRadius
// becomes a plain user action.
TEST(DemoActions, WordsCreateTheirActions)
{
    using TMacro = TQpDemoScriptMacroAction;
    const struct
    {
        const char* Line;
        const std::type_info& Type;
        std::vector<const std::type_info*> Parts;
    } cases[] = {
        {"Pause 0.5", typeid(TQpDemoScriptPauseAction), {}},
        {"message 'Hi'", typeid(TQpDemoScriptBalloonAction), {}},
        {"MouseTo 1, 2", typeid(TQpDemoScriptMouseToAction), {}},
        {"MouseMove Image, 100, 200", typeid(TQpDemoScriptMouseMoveAction), {}},
        {"MouseCurvedMove Button", typeid(TQpDemoScriptMouseCurvedMoveAction), {}},
        {"MouseDown Image, 120, 80", typeid(TQpDemoScriptMouseLeftDownAction), {}},
        {"MouseLeftDown", typeid(TQpDemoScriptMouseLeftDownAction), {}},
        {"MouseUp", typeid(TQpDemoScriptMouseLeftUpAction), {}},
        {"MouseLeftUp", typeid(TQpDemoScriptMouseLeftUpAction), {}},
        {"MouseRightDown", typeid(TQpDemoScriptMouseRightDownAction), {}},
        {"MouseRightUp", typeid(TQpDemoScriptMouseRightUpAction), {}},
        {"MouseSpeed 5", typeid(TQpDemoScriptMouseSpeedAction), {}},
        {"MouseClick 1, 2",
         typeid(TMacro),
         {&typeid(TQpDemoScriptMouseMoveAction), &typeid(TQpDemoScriptMouseLeftDownAction),
          &typeid(TQpDemoScriptMouseLeftUpAction)}},
        {"MouseLeftClick 1, 2",
         typeid(TMacro),
         {&typeid(TQpDemoScriptMouseMoveAction), &typeid(TQpDemoScriptMouseLeftDownAction),
          &typeid(TQpDemoScriptMouseLeftUpAction)}},
        {"MouseDragAndDrop 1, 2",
         typeid(TMacro),
         {&typeid(TQpDemoScriptMouseLeftDownAction), &typeid(TQpDemoScriptMouseCurvedMoveAction),
          &typeid(TQpDemoScriptMouseLeftUpAction)}},
        {"MouseLeftDblClick 1, 2",
         typeid(TMacro),
         {&typeid(TQpDemoScriptMouseCurvedMoveAction), &typeid(TQpDemoScriptMouseLeftDownAction),
          &typeid(TQpDemoScriptMouseLeftUpAction), &typeid(TQpDemoScriptMouseLeftDownAction),
          &typeid(TQpDemoScriptMouseLeftUpAction)}},
        {"MouseRightClick 1, 2",
         typeid(TMacro),
         {&typeid(TQpDemoScriptMouseCurvedMoveAction), &typeid(TQpDemoScriptMouseRightDownAction),
          &typeid(TQpDemoScriptMouseRightUpAction)}},
        {"SeparationBlurRadius 3", typeid(TQpDemoScriptUserAction), {}},
    };
    TFakePlayer player;
    for (const auto& c : cases) {
        const std::unique_ptr<TQpDemoScriptAction> action =
            CreateDemoAction(&player, QString::fromUtf8(c.Line));
        ASSERT_TRUE(action) << c.Line;
        const TQpDemoScriptAction& created = *action;
        // typeid on a reference to a polymorphic object gives its dynamic type, so this checks the
        // exact class rather than a base.
        EXPECT_EQ(typeid(created), c.Type) << c.Line;
        if (c.Parts.empty())
            continue;
        const auto& macro = static_cast<const TMacro&>(*action);
        ASSERT_EQ(macro.Count(), c.Parts.size()) << c.Line;
        for (std::size_t i = 0; i < c.Parts.size(); ++i) {
            const TQpDemoScriptAction& part = *macro.Action(i);
            EXPECT_EQ(typeid(part), *c.Parts[i]) << c.Line << " part " << i;
            // Each macro part gets the macro's own two arguments.
            EXPECT_EQ(macro.Action(i)->Params().Count(), 2);
        }
    }
    // Comment lines make no action, and unreadable arguments such as "1-2" also give none, with
    // the error text filled in.
    EXPECT_FALSE(CreateDemoAction(&player, "// MouseMove 1, 2"));
    EXPECT_FALSE(CreateDemoAction(&player, "#OD"));
    QString error;
    EXPECT_FALSE(CreateDemoAction(&player, "MouseMove 1-2, 3", &error));
    EXPECT_EQ(error, "Invalid arguments.");
}

TEST(DemoActions, ArgumentsReadSafely)
{
    TFakePlayer player;
    auto make = [&](const char* line) { return CreateDemoAction(&player, QString::fromUtf8(line)); };
    auto target = [&](const char* line) {
        return static_cast<TQpDemoScriptMouseToAction&>(*make(line)).Target();
    };
    EXPECT_FALSE(target("MouseMove 100, 200").Named);
    EXPECT_EQ(target("MouseMove 100, 200").Screen, QPoint(100, 200));
    // The fraction 2.5 is cut to 2, and -1E12 is clamped to the smallest 32-bit int rather than
    // overflowing.
    EXPECT_EQ(target("MouseMove 2.5, -1E12").Screen, QPoint(2, INT32_MIN));
    EXPECT_TRUE(target("MouseMove Image, 100, 200").Named);
    // Arguments kept inside parentheses are not read as a coordinate pair, so the first part's
    // target counts as named.
    EXPECT_TRUE(static_cast<TQpDemoScriptMouseToAction&>(
                    *static_cast<TQpDemoScriptMacroAction&>(*make("MouseClick(10, 20)")).Action(0))
                    .Target()
                    .Named);
    // A single number is not a pair, so it is taken as a name.
    EXPECT_TRUE(target("MouseMove 100").Named);

    auto pause = [&](const char* line) {
        return static_cast<TQpDemoScriptPauseAction&>(*make(line)).Milliseconds();
    };
    // Pause takes seconds. A missing or non-numeric value means 1000 ms, 0.0025 s gives 2 ms, and
    // a value too large for milliseconds gives no duration at all.
    EXPECT_EQ(pause("Pause 0"), 0);
    EXPECT_EQ(pause("Pause x"), 1000);
    EXPECT_EQ(pause("Pause"), 1000);
    EXPECT_EQ(pause("Pause 0.0005"), 0);
    EXPECT_EQ(pause("Pause 0.0025"), 2);
    EXPECT_EQ(pause("Pause 1E300"), std::nullopt);

    auto balloon = [&](const char* line) {
        // The created action is moved into a pointer of the balloon type, so the temporary stays
        // alive while its members are read.
        return std::unique_ptr<TQpDemoScriptBalloonAction>(
            static_cast<TQpDemoScriptBalloonAction*>(make(line).release()));
    };
    // Single or double quotes are stripped. A bare word or number is plain text, % marks a script
    // key, and & followed by something marks a localized id, while a lone & stays plain.
    EXPECT_EQ(balloon("Message 'Hello'")->Text(), "Hello");
    EXPECT_EQ(balloon("Message \"Hello\"")->Text(), "Hello");
    EXPECT_EQ(balloon("Message Hello")->Text(), "Hello");
    EXPECT_EQ(balloon("Message 42")->Text(), "42");
    EXPECT_EQ(balloon("Message %key")->TextKind(), TQpDemoScriptBalloonAction::TTextKind::ScriptKey);
    EXPECT_EQ(balloon("Message &392")->TextKind(), TQpDemoScriptBalloonAction::TTextKind::LocalizedId);
    EXPECT_EQ(balloon("Message &")->TextKind(), TQpDemoScriptBalloonAction::TTextKind::Plain);
    TQpDemoScript script;
    script.LoadFromLines({"[1031]", "hello=Hallo", "[1033]", "hello=Hello"});
    auto localized = [](int id) { return QStringLiteral("text %1").arg(id); };
    const struct
    {
        const char* Line;
        std::optional<QString> Shown;
    } texts[] = {{"Message %hello", QStringLiteral("Hallo")},  {"Message %absent", QString()},
                 {"Message &392", QStringLiteral("text 392")}, {"Message &x1", std::nullopt},
                 {"Message &99999999999", std::nullopt},       {"Message '%'", QStringLiteral("%")},
                 {"Message 2.5", QStringLiteral("2.5")}};
    // Keys are looked up in language 1031 first. An absent key shows as an empty string, but an id
    // that is not a number, or that needs more than 32 bits, gives no text. A quoted '%' is plain
    // text.
    for (const auto& c : texts)
        EXPECT_EQ(balloon(c.Line)->ShownText(script, 1031, 1033, localized), c.Shown) << c.Line;
    // Language 7 has no section, so the fallback 1033 supplies "Hello".
    EXPECT_EQ(balloon("Message %hello")->ShownText(script, 7, 1033, localized), "Hello");
    // The second argument is display seconds (default 3 s), so 1.5 gives 1500 ms. The third is the
    // placement: 3.6 gives 4 and 0.4 gives 1, while 5 or a non-number gives 0.
    EXPECT_EQ(balloon("Message a")->DisplayMilliseconds(), 3000);
    EXPECT_EQ(balloon("Message a, 1.5, 3.6")->DisplayMilliseconds(), 1500);
    EXPECT_EQ(balloon("Message a, 1.5, 3.6")->Placement(), 4);
    EXPECT_EQ(balloon("Message a, 1, 0.4")->Placement(), 1);
    EXPECT_EQ(balloon("Message a, 1, 5")->Placement(), 0);
    EXPECT_EQ(balloon("Message a, 1, x")->Placement(), 0);

    auto speed = [&](const char* line) {
        return static_cast<TQpDemoScriptMouseSpeedAction&>(*make(line)).Speed();
    };
    // 65541 comes back as 5, which is 65541 − 65536. 7.5 gives 8, and text, a missing value or
    // 1E100 gives no speed.
    EXPECT_EQ(speed("MouseSpeed 65541"), 5);
    EXPECT_EQ(speed("MouseSpeed 7.5"), 8);
    EXPECT_EQ(speed("MouseSpeed fast"), std::nullopt);
    EXPECT_EQ(speed("MouseSpeed"), std::nullopt);
    EXPECT_EQ(speed("MouseSpeed 1E100"), std::nullopt);
}

TEST(DemoActions, UserWordsGoToTheHandlerOrStopWithUnknownCommand)
{
    TFakePlayer player;
    player.Known = {"KNOWNWORD"};
    const std::unique_ptr<TQpDemoScriptAction> known = CreateDemoAction(&player, "KnownWord 1");
    // One Step asks the handler and finishes the action. The second Step does not ask again, so
    // Handled holds a single entry.
    known->Step();
    EXPECT_TRUE(known->IsDone());
    known->Step();
    EXPECT_EQ(player.Handled, QStringList({"KNOWNWORD"}));
    EXPECT_TRUE(player.Errors.isEmpty());

    const std::unique_ptr<TQpDemoScriptAction> unknown = CreateDemoAction(&player, "  frobnicate 1, 2");
    unknown->Step();
    // A refused word reports the upper-cased word in quotes.
    EXPECT_EQ(player.Errors, QStringList({"Unknown command: \"FROBNICATE\""}));

    // A macro steps its parts in turn, each once started.
    TQpDemoScriptMacroAction macro(&player, nullptr);
    // A null part is ignored, which is why the count is 2.
    macro.Add(nullptr);
    macro.Add(std::make_unique<TQpDemoScriptUserAction>(&player, "knownword", nullptr));
    macro.Add(std::make_unique<TQpDemoScriptMouseLeftUpAction>(&player, nullptr));
    EXPECT_EQ(macro.Count(), 2u);
    // The user part finishes at once, so Current moves to 1 after one Step. The next Step runs the
    // left-up part and ends the macro. Handled now has three entries: the two earlier words and
    // the macro's user part.
    macro.Step();
    EXPECT_EQ(macro.Current(), 1u);
    EXPECT_FALSE(macro.IsDone());
    macro.Step();
    EXPECT_TRUE(macro.IsDone());
    EXPECT_TRUE(macro.Action(1)->Started());
    EXPECT_EQ(player.Handled.size(), 3);
}

} // namespace
