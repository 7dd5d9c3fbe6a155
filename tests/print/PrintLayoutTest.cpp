#include "print/PrintLayout.h"
#include "print/PrintEdits.h"

#include <gtest/gtest.h>

namespace {

// A4 with 10 mm margins left and top and 20 mm right and bottom.
const TQpPrintPage kA4{21000, 29700, 1000, 1000, 19000, 27700};

TEST(PrintLayoutTest, NaturalSizeScaleAndCentre)
{
    TQpPrintLayout layout;
    layout.SetNaturalSize(3000, 2000, 300, 300);
    EXPECT_EQ(layout.NaturalWidth(), 25400);
    EXPECT_EQ(layout.NaturalHeight(), 16933);
    layout.SetScale(1.0);
    EXPECT_EQ(FormatScale(layout.Scale(), QLocale::c()), "100%");
    layout.SetScale(0.5);
    EXPECT_EQ(layout.Width, 12700);
    EXPECT_EQ(layout.Height, 8466); // 8466.5 to even
    layout.Centre(kA4);
    EXPECT_EQ(layout.Left, 4150);
    EXPECT_EQ(layout.Top, 10617);
    EXPECT_EQ(FormatScale(layout.Scale(), QLocale::c()), "50%");
    // The other side follows the natural proportions.
    layout.SetWidth(5080);
    EXPECT_EQ(layout.Height, 3387);
    layout.SetHeight(16933);
    EXPECT_EQ(layout.Width, 25400);
    // Centring a picture larger than the paper gives negative positions, halved toward zero.
    layout.SetWidth(21001);
    layout.Centre(kA4);
    EXPECT_EQ(layout.Left, 0);
}

TEST(PrintLayoutTest, FitUsesSymmetricMarginsAndSurvivesZeros)
{
    TQpPrintLayout layout;
    layout.SetNaturalSize(300, 200, 100, 100);
    layout.SetScale(1.0);
    layout.ScaleToFit(kA4);
    // The wider margins (20 mm) win on both sides: the area is 170 x 257 mm.
    EXPECT_EQ(layout.Width, 17000);
    EXPECT_EQ(layout.Height, 11333);
    EXPECT_EQ(layout.Left, 2000);
    EXPECT_EQ(layout.Top, 2000 + (25700 - 11333) / 2);

    // A width typed down to 0 leaves no proportions; the natural ones stand in instead of a division by 0.
    layout.SetWidth(0);
    EXPECT_EQ(layout.Height, 0);
    layout.ScaleToFit(kA4);
    EXPECT_EQ(layout.Width, 17000);

    // No resolution counts as 96 dpi; a tiny picture at a huge resolution still has a size.
    layout.SetNaturalSize(96, 96, 0, -5);
    EXPECT_EQ(layout.NaturalWidth(), 2540);
    layout.SetNaturalSize(1, 1, 1'000'000, 1'000'000);
    EXPECT_EQ(layout.NaturalWidth(), 1);
    layout.SetWidth(0);
    EXPECT_EQ(FormatScale(layout.Scale(), QLocale::c()), "%");

    // Typed sizes stay within 100 m, whatever the number of digits.
    EXPECT_EQ(UnitToHiMetric(2, 1e300), TQpPrintLayout::kLimit);
    EXPECT_EQ(UnitToHiMetric(0, -1e12), -TQpPrintLayout::kLimit);
    layout.SetScale(1e200);
    EXPECT_EQ(layout.Width, TQpPrintLayout::kLimit);
}

TEST(PrintLayoutTest, EditKeysAndTidying)
{
    const QLocale german(QLocale::German);
    const QLocale c = QLocale::c();
    struct Case
    {
        TPrintEditKind kind;
        const char* text;
        int cursor;
        char typed;
        char expected; // 0 = refused
    };
    const Case cases[] = {
        {TPrintEditKind::Position, "", 0, '-', '-'}, {TPrintEditKind::Position, "5", 1, '-', 0},
        {TPrintEditKind::Size, "", 0, '-', 0},       {TPrintEditKind::Scale, "50", 2, '%', '%'},
        {TPrintEditKind::Scale, "50", 1, '%', 0},    {TPrintEditKind::Scale, "50%", 3, '%', 0},
        {TPrintEditKind::Scale, "50%", 3, '7', 0},   {TPrintEditKind::Scale, "50%", 1, '7', '7'},
        {TPrintEditKind::Size, "5", 1, '%', 0},      {TPrintEditKind::Size, "5", 1, '.', ','},
        {TPrintEditKind::Size, "5", 1, ',', ','},    {TPrintEditKind::Size, "", 0, ',', 0},
        {TPrintEditKind::Size, "5,2", 3, '.', 0},    {TPrintEditKind::Size, "5", 1, 'x', 0},
        {TPrintEditKind::Position, "5", 1, ' ', 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text) + " + " + k.typed);
        const std::optional<QChar> result =
            FilterPrintEditKey(k.kind, QString::fromLatin1(k.text), k.cursor, QLatin1Char(k.typed), german);
        EXPECT_EQ(result.has_value(), k.expected != 0);
        if (result && k.expected) {
            EXPECT_EQ(*result, QLatin1Char(k.expected));
        }
    }
    EXPECT_EQ(TidyPrintEdit(TPrintEditKind::Scale, "50,5%", german), "50,5%");
    EXPECT_EQ(TidyPrintEdit(TPrintEditKind::Size, "12,", german), "12");
    EXPECT_EQ(TidyPrintEdit(TPrintEditKind::Size, "-", c), "0");
    EXPECT_EQ(TidyPrintEdit(TPrintEditKind::Position, "1.23456", c), "1.235");
    // The units: millimetre, centimetre, inch, point.
    EXPECT_EQ(UnitToHiMetric(0, 1.5), 150);
    EXPECT_EQ(UnitToHiMetric(1, 2.54), 2540);
    EXPECT_EQ(UnitToHiMetric(2, 1), 2540);
    EXPECT_EQ(UnitToHiMetric(3, 72), 2540);
    EXPECT_EQ(FormatUnitValue(HiMetricToUnit(2, 2540), c), "1");
}

} // namespace
