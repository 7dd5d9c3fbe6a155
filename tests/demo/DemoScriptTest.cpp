/*
 * Checks TQpDemoScript, which reads and writes scripts made of named sections, and
 * TQpDemoScriptParams, which splits argument text into typed values. Scripts load from bytes,
 * lines or files. Commands come from the Script section, and texts come from Info or from numbered
 * sections looked up with a fallback number. Saving keeps a one-byte code page where every
 * character fits and switches to UTF-8 with its mark otherwise. Params parse a comma-separated
 * argument string into ints, doubles and strings and reject numbers that do not convert.
 */
#include "demo/script/QpDemoScript.h"
#include "demo/script/QpDemoScriptParams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <variant>

namespace {

TEST(DemoScript, ReadingRulesKeepSectionsInFileOrder)
{
    TQpDemoScript script;
    // Lines before any section are dropped and section names are trimmed. Lines are trimmed, and
    // those starting with ; and blank ones are dropped. Spaces and tabs around the first = are
    // removed while later ones stay. \r, \r\n and \n all end a line.
    script.LoadFromBytes("stray before any section\r\n"
                         "[ Script ]\r\n"
                         "  MouseMove 1, 2  \r\n"
                         "; dropped\r\n"
                         "\r\n"
                         "Word  =\t value = 2\n"
                         "[1031]\rTitle = Vorf\xfchrung\r"
                         "[script]\nsecond section of the same name\n");
    EXPECT_FALSE(script.IsUtf8());
    // The missing "Info" is appended after the file's sections.
    ASSERT_EQ(script.SectionCount(), 4);
    EXPECT_EQ(script.Section(0).Name, "Script");
    EXPECT_EQ(script.Section(3).Name, "Info");
    EXPECT_EQ(script.Commands(), QStringList({"MouseMove 1, 2", "Word=value = 2"}));
    // Key names match in any letter case; the second number is the fallback section, and when
    // neither exists the text is empty.
    EXPECT_EQ(script.GetText("title", 1031, 1033), QString::fromUtf8("Vorführung"));
    EXPECT_EQ(script.GetText("Title", 2000, 1031), QString::fromUtf8("Vorführung"));
    EXPECT_EQ(script.GetText("Title", 2000, 2001), "");
    EXPECT_EQ(script.GetInfo("Title"), "");

    TQpDemoScript empty;
    empty.LoadFromBytes("no sections at all\n");
    // With no section at all, both Info and Script are added, Info first.
    ASSERT_EQ(empty.SectionCount(), 2);
    EXPECT_EQ(empty.Section(0).Name, "Info");
    EXPECT_TRUE(empty.Commands().isEmpty());
}

TEST(DemoScript, Utf8MarkAndWindows1252RoundTrip)
{
    TQpDemoScript script;
    script.LoadFromBytes("\xEF\xBB\xBF[Info]\nTitle=Gr\xC3\xBC\xC3\x9F\xE2\x82\xAC\n[Script]\nPause 1\n");
    // A leading UTF-8 mark makes the bytes read as UTF-8.
    EXPECT_TRUE(script.IsUtf8());
    EXPECT_EQ(script.GetInfo("Title"), QString::fromUtf8("Grüß€"));
    TQpDemoScript copy;
    copy.Assign(script);
    const QByteArray saved = copy.SaveToBytes();
    // Assign carries the UTF-8 choice along, so saving the copy writes the mark again.
    EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF[Info]\nTitle="));
    TQpDemoScript again;
    again.LoadFromBytes(saved);
    EXPECT_EQ(again.GetInfo("Title"), QString::fromUtf8("Grüß€"));

    TQpDemoScript ansi;
    ansi.LoadFromBytes("[Info]\nTitle=\x80 \xe4\n");
    EXPECT_EQ(ansi.GetInfo("Title"), QString::fromUtf8("€ ä"));
    // Without a mark the bytes are read in the code page and saved back byte for byte, with an
    // empty Script section added.
    EXPECT_EQ(ansi.SaveToBytes(), QByteArray("[Info]\nTitle=\x80 \xe4\n[Script]\n"));
    // A character the code page lacks is not lost: the file becomes UTF-8 with its mark.
    ansi.Commands().append(QString::fromUtf8("Message 'Ω'"));
    TQpDemoScript greek;
    greek.LoadFromBytes(ansi.SaveToBytes());
    // Reloading the UTF-8 bytes gives the command back unchanged.
    EXPECT_EQ(greek.Commands(), QStringList({QString::fromUtf8("Message 'Ω'")}));
}

TEST(DemoScript, TitleFilesAndSections)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("Pictures/Sub"));
    QFile picture(dir.filePath("Pictures/Sub/Coffee.PNG"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    // Backslashes and a different letter case still find the existing file, and the path comes
    // back as spelled on disk.
    EXPECT_EQ(DemoScriptFilePath(dir.path(), "pictures\\sub\\coffee.png"),
              dir.filePath("Pictures/Sub/Coffee.PNG"));
    // When nothing matches, the relative path is joined to the folder as given.
    EXPECT_EQ(DemoScriptFilePath(dir.path(), "Pictures/missing.png"), dir.filePath("Pictures/missing.png"));

    const QString path = dir.filePath("My demo.dsc");
    TQpDemoScript script;
    EXPECT_EQ(script.GetTitle(1, 1, nullptr), "");
    QString error;
    // LoadFromFile fails with an error text for a missing file, a 17 MiB file and a folder.
    EXPECT_FALSE(script.LoadFromFile(dir.filePath("absent.dsc"), &error));
    EXPECT_FALSE(error.isEmpty());
    QFile huge(dir.filePath("huge.dsc"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(17 * 1024 * 1024));
    huge.close();
    EXPECT_FALSE(script.LoadFromFile(huge.fileName(), &error));
    EXPECT_FALSE(script.LoadFromFile(dir.path(), &error));
    script.Commands().append("Pause 1");
    ASSERT_TRUE(script.SaveToFile(path));
    ASSERT_TRUE(script.LoadFromFile(path));
    // A successful load remembers the file's path.
    EXPECT_EQ(script.FileName(), path);
    EXPECT_EQ(script.Commands(), QStringList({"Pause 1"}));
    auto localized = [](int id) { return QStringLiteral("text %1").arg(id); };
    // Without a Title the file's base name is the title.
    EXPECT_EQ(script.GetTitle(1, 1, localized), "My demo");
    script.LoadFromLines({"[Info]", "Title=&12"});
    // "&" and a number is passed to the localizing callback; "&Co" is not a number and is kept as
    // written.
    EXPECT_EQ(script.GetTitle(1, 1, localized), "text 12");
    script.LoadFromLines({"[Info]", "Title=&Co"});
    EXPECT_EQ(script.GetTitle(1, 1, localized), "&Co");

    const int added = script.AddSection("1033");
    EXPECT_EQ(script.IndexOfSection("1033"), added);
    script.DeleteSection(script.IndexOfSection("Script"));
    // Deleting Script moves 1033 down to index 1, yet a Script section is present again
    // afterwards.
    EXPECT_GE(script.IndexOfSection("Script"), 0);
    EXPECT_EQ(script.IndexOfSection("1033"), 1);
}

// One parsed value: an int, a double or a string.
using TValue = std::variant<int, double, const char*>;

TEST(DemoScriptParams, ArgumentTextsGiveTheirValues)
{
    const struct
    {
        const char* Text;
        std::vector<TValue> Values;
    } cases[] = {
        {"Image, 120, 80", {"Image", 120, 80}},
        {"'Line one\\nLine two', 2.5, 3", {"Line one\nLine two", 2.5, 3}},
        {"0.5", {0.5}},
        {"'Hello'", {"Hello"}},
        {"\"Hello\"", {"Hello"}},
        {"Hello", {"Hello"}},
        {"Hello\\n", {"Hello\\n"}},
        {"true, false", {-1, 0}},
        {"True", {"True"}},
        {"falsey", {0}},
        {"1E3, 1e3", {1000.0, 1}},
        {"+5, -7", {5, -7}},
        {"a,,b,", {"a", "", "b", ""}},
        {"(10, 20)", {"(10", 20}},
        {"'open, quote", {"open, quote"}},
        {"x y, z", {"x"}},
        {"  \t ", {}},
        {".5", {".5"}},
    };
    for (const auto& c : cases) {
        TQpDemoScriptParams params;
        // Unquoted and quoted text become strings, and \n is an escape only inside quotes.
        // Lower-case true and false give -1 and 0, while True stays text and falsey gives 0. 1E3
        // is the double 1000 while 1e3 gives 1. "x y, z" gives only x, an unclosed quote runs to
        // the end, and blank text gives no values.
        EXPECT_TRUE(params.Parse(QString::fromUtf8(c.Text))) << c.Text;
        ASSERT_EQ(params.Count(), static_cast<int>(c.Values.size())) << c.Text;
        for (std::size_t i = 0; i < c.Values.size(); ++i) {
            const TQpPropertyValue value = params.GetValue(static_cast<int>(i));
            // The expected alternative picks which member of the parsed value must be held;
            // std::get throws on any other, which fails the test.
            if (const int* integer = std::get_if<int>(&c.Values[i]))
                EXPECT_EQ(std::get<std::int32_t>(value), *integer) << c.Text;
            else if (const double* real = std::get_if<double>(&c.Values[i]))
                EXPECT_EQ(std::get<double>(value), *real) << c.Text;
            else
                EXPECT_EQ(QString::fromStdString(std::get<std::string>(value)),
                          QString::fromUtf8(std::get<const char*>(c.Values[i])))
                    << c.Text;
        }
    }
}

TEST(DemoScriptParams, NumbersThatDoNotConvertAreErrors)
{
    // Each of these fails Parse as a whole, including 2147483648, one past the int range, and a
    // bad number after a good one.
    for (const char* text : {"1-2", "1.2.3", "99999999999", "1E999", "-", "+-5", "2147483648", "1, 2E"}) {
        TQpDemoScriptParams params;
        EXPECT_FALSE(params.Parse(QString::fromUtf8(text))) << text;
    }
    TQpDemoScriptParams params;
    ASSERT_TRUE(params.Parse("-2147483648, 1E300, 2.5, 3.5, x"));
    // Rounded gives a value only inside the bounds; 1E300 fits neither the 32-bit nor the 64-bit
    // range.
    EXPECT_EQ(params.Rounded(0, INT32_MIN, INT32_MAX), INT32_MIN);
    EXPECT_EQ(params.Rounded(1, INT32_MIN, INT32_MAX), std::nullopt);
    EXPECT_EQ(params.Rounded(1, INT64_MIN, INT64_MAX), std::nullopt);
    EXPECT_EQ(params.Rounded(2, 0, 10), 2);
    // 2.5 rounds to 2 and 3.5 to 4, the even neighbour in both; x is no number.
    EXPECT_EQ(params.Rounded(3, 0, 10), 4);
    EXPECT_EQ(params.Rounded(4, 0, 10), std::nullopt);
    // Text returns the argument as written, and an index past the count gives empty text.
    EXPECT_EQ(params.Text(2), "2.5");
    EXPECT_EQ(params.Text(4), "x");
    EXPECT_EQ(params.Text(9), "");
    TQpDemoScriptParams copy(params);
    EXPECT_EQ(copy.Count(), 5);
}

} // namespace
