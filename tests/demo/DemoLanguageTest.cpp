/*
 * Checks how TQpDemoLanguage turns shorthand lines beginning with # into plain script lines.
 * Expand takes the script and a start index, returns whether the line there is a directive, and
 * queues the generated lines, which the tests read back through IsEmpty and Pop. One-line
 * directives are compared line for line with their output. Block directives are checked for their
 * repeated body and for the ContinuationIndex they leave. Bad or oversized ranges are checked for
 * their ErrorText with nothing left queued.
 */
#include "demo/script/QpDemoLanguage.h"
#include "demo/script/QpDemoScriptParams.h"

#include <gtest/gtest.h>

namespace {

// Pops until IsEmpty, so the result keeps queue order and the language is empty again for the next
// Expand on the same object.
QStringList Drain(TQpDemoLanguage& language)
{
    QStringList lines;
    while (!language.IsEmpty())
        lines.append(language.Pop());
    return lines;
}

// Uses a fresh language and start index 0; both checks are soft, so a failing line is reported
// with its text and its output is still compared.
QStringList ExpandOne(const QString& line)
{
    TQpDemoLanguage language;
    EXPECT_TRUE(language.Expand({line}, 0)) << line.toStdString();
    EXPECT_TRUE(language.ErrorText().isEmpty()) << language.ErrorText().toStdString();
    return Drain(language);
}

struct TLineCase
{
    const char* Line;
    QStringList Expected;
};

TEST(DemoLanguage, OneLineDirectivesGenerateTheirLines)
{
    // Most one-line directives put this pause before and after each generated step, so the
    // expected lists begin and end with it.
    const QString p = QStringLiteral("Pause 0.5");
    // The #FOR arguments are pause, word, start, end and an optional step. The step's size is used
    // but its direction follows start and end, so 10 to 20 with -5 gives 10, 15, 20, and 5 to 1
    // counts down by one. #USE puts its first message before the word and its second after it.
    // #EACH and #TOIMAGE put "Image, " before coordinates and keep the word's letter case.
    // 2147483646 plus 5 passes 2147483647, so only the first value is queued.
    const TLineCase cases[] = {
        {"#TO ButtonC &120 &121", {p, "MouseCurvedMove ButtonC", p, "Message &120", p, "Message &121", p}},
        {"#use WordZ", {p, "MouseCurvedMove WordZ", p, "WordZ", p}},
        {"#USE WordZ", {p, "MouseCurvedMove WordZ", p, "WordZ", p}},
        {"#USE WordZ &5 &6", {p, "MouseCurvedMove WordZ", p, "Message &5", p, "WordZ", p, "Message &6", p}},
        {"#SET Size 12 &7", {p, "MouseCurvedMove Size", p, "Message &7", p, "Size 12", p}},
        {"#TOIMAGE 120,80", {p, "MouseCurvedMove Image, 120,80", p}},
        {"#START 10,20 &9",
         {"MouseSpeed 5", "MouseTo Image, 0, 0", p, "MouseCurvedMove Image, 10,20", p, "Message &9", p}},
        {"#TO", {p, "MouseCurvedMove ", p}},
        {"#EACH 1 WordX 2 3", {"Pause 1", "WordX 2", "Pause 1", "WordX 3"}},
        {"#EACH 0.3 MouseMove 10,10 50,10",
         {"Pause 0.3", "MouseMove Image, 10,10", "Pause 0.3", "MouseMove Image, 50,10"}},
        {"#each 0 mousecurvedmove 1,2", {"Pause 0", "mousecurvedmove Image, 1,2"}},
        {"#FOR 0.5 WordY 10 20 -5",
         {"Pause 0.5", "WordY 10", "Pause 0.5", "WordY 15", "Pause 0.5", "WordY 20"}},
        {"#FOR 0.2 WordX 5 1",
         {"Pause 0.2", "WordX 5", "Pause 0.2", "WordX 4", "Pause 0.2", "WordX 3", "Pause 0.2", "WordX 2",
          "Pause 0.2", "WordX 1"}},
        {"#FOR 1 W 7 7", {"Pause 1", "W 7"}},
        // Near the ends of the 32-bit range the values are computed in 64 bits and stop at the bound.
        {"#FOR 0 W 2147483646 2147483647 5", {"Pause 0", "W 2147483646"}},
        {"#FOR 0 W -2147483647 -2147483648", {"Pause 0", "W -2147483647", "Pause 0", "W -2147483648"}},
    };
    for (const TLineCase& c : cases)
        EXPECT_EQ(ExpandOne(QString::fromUtf8(c.Line)), c.Expected) << c.Line;

    // #FINISH ignores its words and always gives 18 lines; the first six and last four are pinned
    // and the middle eight are not checked.
    const QStringList finish = ExpandOne(QStringLiteral("#FINISH ignored words"));
    ASSERT_EQ(finish.size(), 18);
    EXPECT_EQ(finish.mid(0, 6), QStringList({"MouseSpeed 5", "MouseCurvedMove OriginalImageButton",
                                             "MouseDown", "Message &392", "MouseUp", "Message &393"}));
    EXPECT_EQ(finish.mid(14), QStringList({"MouseDown", "Pause 0.5", "MouseUp", "Pause 0.5"}));
}

TEST(DemoLanguage, OtherLinesAreNoDirectives)
{
    TQpDemoLanguage language;
    // A directive needs a known name as its whole first word: #TOIMAGEX and a lone #OD are not
    // directives, and neither are an ordinary command, a comment or an empty line; none of them
    // queues anything.
    for (const char* line : {"MouseMove 1, 2", "#TOIMAGEX 1", "#OD", "; comment", ""}) {
        EXPECT_FALSE(language.Expand({QString::fromUtf8(line)}, 0)) << line;
        EXPECT_TRUE(language.IsEmpty());
    }
}

TEST(DemoLanguage, BlocksRepeatTheirBodyAndContinueAfterOd)
{
    TQpDemoLanguage language;
    // Each item replaces #EACH in every body line, and a line that is only the placeholder becomes
    // the bare item.
    const QStringList script = {"#DOEACH ButtonA ButtonB", "MouseCurvedMove #EACH", "#EACH", "#OD",
                                "Pause 1"};
    ASSERT_TRUE(language.Expand(script, 0));
    // ContinuationIndex is the index of the closing #OD, here 3, not of the line after it.
    EXPECT_EQ(language.ContinuationIndex(), 3);
    EXPECT_EQ(Drain(language),
              QStringList({"MouseCurvedMove ButtonA", "ButtonA", "MouseCurvedMove ButtonB", "ButtonB"}));

    // The placeholder in any letter case, twice in a line; a directive in the body stays unexpanded.
    ASSERT_TRUE(
        language.Expand({"Pause 1", "#DOFOR 3 1", "WordX #for", "X #For-#FOR", "#SET #for 1", "#od"}, 1));
    // The #od in lower case at index 5 still closes the block.
    EXPECT_EQ(language.ContinuationIndex(), 5);
    EXPECT_EQ(Drain(language), QStringList({"WordX 3", "X 3-3", "#SET 3 1", "WordX 2", "X 2-2", "#SET 2 1",
                                            "WordX 1", "X 1-1", "#SET 1 1"}));

    // Inserted text is not searched again: an item holding the placeholder is copied as it stands.
    ASSERT_TRUE(language.Expand({"#DOEACH a#EACHb", "W #EACH#each", "#OD"}, 0));
    EXPECT_EQ(Drain(language), QStringList({"W a#EACHba#EACHb"}));

    // An unclosed block takes the rest of the script and runs its first value only.
    ASSERT_TRUE(language.Expand({"#DOFOR 1 5", "W #FOR", "V"}, 0));
    // With no #OD the continuation index is the script's length, 3.
    EXPECT_EQ(language.ContinuationIndex(), 3);
    EXPECT_EQ(Drain(language), QStringList({"W 1", "V"}));

    // An empty body or no items: a directive, yet nothing queued.
    EXPECT_TRUE(language.Expand({"#DOEACH", "W", "#OD"}, 0));
    EXPECT_TRUE(language.IsEmpty());
    // An empty body makes even a two-billion range harmless: no lines are generated, so no line
    // limit and no error.
    EXPECT_TRUE(language.Expand({"#DOFOR 1 2000000000", "#OD"}, 0));
    EXPECT_TRUE(language.IsEmpty());
    EXPECT_TRUE(language.ErrorText().isEmpty());
    // Set by the last Expand, whose #OD is at index 1.
    EXPECT_EQ(language.ContinuationIndex(), 1);
}

TEST(DemoLanguage, BadOrRunawayRangesStopWithAnError)
{
    const struct
    {
        QStringList Script;
        QString Error;
    } cases[] = {
        {{"#FOR 0 W 1 5 0"}, kDemoInvalidArguments},
        {{"#DOFOR 1 5 0", "W", "#OD"}, kDemoInvalidArguments},
        {{"#FOR 0 W 1 x"}, kDemoInvalidArguments},
        {{"#FOR 0 W 1-2 5"}, kDemoInvalidArguments},
        {{"#FOR 0 W 1 99999999999"}, kDemoInvalidArguments},
        {{"#FOR 0 W"}, kDemoInvalidArguments},
        {{"#FOR 0 W 0 2000000000"}, DemoTooManyLines()},
        {{"#FOR 0 W 0 50000"}, DemoTooManyLines()},
        {{"#FOR 0 W -2147483648 2147483647 1"}, DemoTooManyLines()},
        {{"#DOFOR 1 60000", "A", "B", "#OD"}, DemoTooManyLines()},
        // A long word repeated, or many placeholders in one line, is bounded by its text as well.
        {{"#FOR 0 " + QString(1000, 'W') + " 1 50000"}, DemoTooManyLines()},
        {{"#EACH 0 " + QString(4000, 'W') + QString(" x").repeated(2000)}, DemoTooManyLines()},
        {{"#DOEACH " + QString(3000, 'i'), QString("#each").repeated(2000), "#OD"}, DemoTooManyLines()},
    };
    TQpDemoLanguage language;
    for (const auto& c : cases) {
        // Every case is still a directive, so Expand returns true, but the error leaves the queue
        // empty, with no partial output.
        EXPECT_TRUE(language.Expand(c.Script, 0)) << c.Script.first().toStdString();
        EXPECT_EQ(language.ErrorText(), c.Error) << c.Script.first().toStdString();
        EXPECT_TRUE(language.IsEmpty());
    }
    // The largest range allowed still expands.
    EXPECT_TRUE(language.Expand({"#FOR 0 W 1 50000"}, 0));
    // The earlier errors do not carry over: a good Expand on the same object leaves ErrorText
    // empty.
    EXPECT_TRUE(language.ErrorText().isEmpty());
    // 50000 values times a pause and a word line gives 100000 queued lines; Clear drops them
    // without popping.
    EXPECT_EQ(language.Count(), 100000);
    language.Clear();
    EXPECT_TRUE(language.IsEmpty());
}

} // namespace
