// The adjustment passes: the worked tone values, brightness halves rounded to even in the exact form,
// contrast and gamma at their ends, saturation with its channel ranking and clamped values, exact channel
// means, the same pixels from the banded threads as from one, and the preview's reduction.

#include "imaging/Adjustment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Pseudo-random BGR24 pixels that are the same on every run for a given seed; the seed varies the
// image between tests.
TQpPixelBuffer Image(int width, int height, std::uint8_t seed = 0)
{
    TQpPixelBuffer pixels;
    // EXPECT rather than ASSERT, since a GoogleTest ASSERT can only be used in a function
    // returning void.
    EXPECT_TRUE(pixels.SetFormatAndBounds(pfBGR24, {0, 0, width, height}));
    std::uint32_t state = 12345u + seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // A linear congruential step; the top byte is taken because the low bits of such a
                // generator repeat with short periods.
                state = state * 1664525u + 1013904223u;
                pixels.PixelPtr(x, y)[c] = static_cast<std::uint8_t>(state >> 24);
            }
    return pixels;
}

// (red, green, blue) after a saturation pass over one pixel.
std::array<int, 3> Saturated(int red, int green, int blue, TChannelValues values)
{
    TQpPixelBuffer pixel;
    EXPECT_TRUE(pixel.SetFormatAndBounds(pfBGR24, {0, 0, 1, 1}));
    // BGR24 stores blue at byte 0 and red at byte 2; the result is turned back into red, green,
    // blue.
    std::uint8_t* p = pixel.PixelPtr(0, 0);
    p[0] = static_cast<std::uint8_t>(blue);
    p[1] = static_cast<std::uint8_t>(green);
    p[2] = static_cast<std::uint8_t>(red);
    // Source and destination are one buffer, so the pass must also work in place.
    EXPECT_TRUE(ApplySaturation(pixel, pixel, values));
    return {p[2], p[1], p[0]};
}

bool SamePixels(const TQpPixels& a, const TQpPixels& b)
{
    // Compares only Width * 3 bytes per row, so any row padding is ignored; b must be at least as
    // large as a.
    for (int y = 0; y < a.Height; ++y)
        if (std::memcmp(a.PixelPtr(0, y), b.PixelPtr(0, y), static_cast<std::size_t>(a.Width) * 3) != 0)
            return false;
    return true;
}

TEST(Adjustment, ToneTablesGiveTheWorkedValues)
{
    // 10 of 50 adds 10 * 255 / 50 = 51, so 100 becomes 151; -10 subtracts 51, giving 49.
    EXPECT_EQ(BrightnessTable(10)[100], 151);
    EXPECT_EQ(BrightnessTable(-10)[100], 49);
    // At the ends the full 255 is added or taken away, so 0 reaches 255 and 255 reaches 0.
    EXPECT_EQ(BrightnessTable(50)[0], 255);
    EXPECT_EQ(BrightnessTable(-50)[255], 0);
    EXPECT_EQ(BrightnessTable(0), GammaTable(0));
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(GammaTable(0)[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(GammaTable(50)[64], 168);
    EXPECT_EQ(GammaTable(-50)[255], 255);
    // Out of range is the range's end.
    EXPECT_EQ(BrightnessTable(500), BrightnessTable(50));
    EXPECT_EQ(GammaTable(-90), GammaTable(-50));

    // At -50 every input maps to the given mean rounded, here 100.4 to 100.
    const TToneTable flat = ContrastTable(-50, 100.4);
    // At +50 the table becomes a step at the mean: 100 and below go to 0, the rest to 255.
    const TToneTable threshold = ContrastTable(50, 100.0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(flat[static_cast<std::size_t>(i)], 100);
        EXPECT_EQ(threshold[static_cast<std::size_t>(i)], i <= 100 ? 0 : 255) << i;
    }
    // At 0 the mean makes no difference and the table is the identity.
    EXPECT_EQ(ContrastTable(0, 37.0), GammaTable(0));
}

TEST(Adjustment, BrightnessHalvesRoundToEvenInTheExactForm)
{
    // 5.1 * 5 = 25.5 and 5.1 * 15 = 76.5: every entry is a half.
    EXPECT_EQ(BrightnessTable(5)[0], 26);
    // The shift is 5 * 255 / 50 = 25.5, so entry 0 is 25.5 and rounds to 26, entry 1 is 26.5 and
    // rounds to 26, entry 2 is 27.5 and rounds to 28.
    EXPECT_EQ(BrightnessTable(5)[1], 26);
    EXPECT_EQ(BrightnessTable(5)[2], 28);
    // A shift of 76.5: entry 0 rounds to 76, while entry 1 at 77.5 rounds to 78.
    EXPECT_EQ(BrightnessTable(15)[0], 76);
    EXPECT_EQ(BrightnessTable(15)[1], 78);
    // A shift of -25.5: entry 30 gives 4.5, rounded to 4, and entry 31 gives 5.5, rounded to 6.
    EXPECT_EQ(BrightnessTable(-5)[30], 4);
    EXPECT_EQ(BrightnessTable(-5)[31], 6);
    // Away from the halves the line through (-s, 0) and (255 - s, 255) agrees.
    for (int v = -49; v <= 49; ++v) {
        // Values ending in 5 give s = v * 5.1 with a half, exactly the entries checked above, so
        // they are left out here.
        if (v % 10 == 5 || v % 10 == -5)
            continue;
        const double s = v * 255.0 / 50;
        // Slope 1 through (-s, 0), so entry i is i + s before LineTable rounds and clamps it.
        EXPECT_EQ(BrightnessTable(v), LineTable({-s, 0}, {255 - s, 255})) << v;
    }
}

TEST(Adjustment, SaturationMovesTheSmallerChannelsAndRanksTies)
{
    const TChannelValues less{-50, -50, -50}, more{50, 50, 50};
    // At -50 the smaller channels rise to the largest, 200, and the pixel turns grey.
    EXPECT_EQ(Saturated(200, 100, 50, less), (std::array<int, 3>{200, 200, 200}));
    // At +50 the smallest channel goes to 0, and the middle one keeps its relative place: (0 - 50)
    // * (200 - 100) / (200 - 50) + 100 = 66.7, rounded to 67.
    EXPECT_EQ(Saturated(200, 100, 50, more), (std::array<int, 3>{200, 67, 0}));
    // A grey pixel has max equal to min and stays as it is; black does too, without a division by
    // zero.
    EXPECT_EQ(Saturated(90, 90, 90, more), (std::array<int, 3>{90, 90, 90}));
    EXPECT_EQ(Saturated(0, 0, 0, less), (std::array<int, 3>{0, 0, 0}));
    // The largest channel's slider decides; on a tie blue wins over red, green over red.
    EXPECT_EQ(Saturated(200, 100, 200, {0, 0, -50}), (std::array<int, 3>{200, 200, 200}));
    // Red's -50 is ignored because blue outranks red on the tie.
    EXPECT_EQ(Saturated(200, 100, 200, {-50, 0, 0}), (std::array<int, 3>{200, 100, 200}));
    EXPECT_EQ(Saturated(200, 200, 50, {0, -50, 0}), (std::array<int, 3>{200, 200, 200}));
    EXPECT_EQ(Saturated(200, 200, 50, {-50, 0, 0}), (std::array<int, 3>{200, 200, 50}));
    // A value beyond the slider's range would drive the smallest channel past 0; it is clamped.
    EXPECT_EQ(Saturated(200, 100, 50, {5000, 5000, 5000}), (std::array<int, 3>{200, 67, 0}));
    EXPECT_EQ(Saturated(200, 100, 50, {-5000, -5000, -5000}), (std::array<int, 3>{200, 200, 200}));
}

// The saturation rule as written, one pixel at a time.
void ReferenceSaturation(const TQpPixels& source, TQpPixels& dest, const int bgr[3])
{
    for (int y = 0; y < source.Height; ++y)
        for (int x = 0; x < source.Width; ++x) {
            const std::uint8_t* s = source.PixelPtr(x, y);
            std::uint8_t* d = dest.PixelPtr(x, y);
            int order[3] = {0, 1, 2};
            // A stable descending sort over the blue, green, red indices keeps blue before green
            // before red on ties, which is the tie rule tested above.
            std::stable_sort(order, order + 3, [&](int a, int b) { return s[a] > s[b]; });
            const int max = s[order[0]], mid = s[order[1]], min = s[order[2]];
            std::memcpy(d, s, 3);
            const int v = bgr[order[0]];
            // Equal channels include black, where max is 0 and the division below would fail.
            if (max == min || v == 0)
                continue;
            const double sat = static_cast<double>(max - min) / max;
            // sat is (max - min) / max; a negative slider scales it linearly toward 0 and a
            // positive one toward 1, both over 50 steps.
            const double moved = v < 0 ? sat + sat * v / 50 : sat + v * (1 - sat) / 50;
            // The largest channel stays as copied; the smallest becomes whatever the new
            // saturation requires.
            const double newMin = (1 - moved) * max;
            // The middle channel keeps its proportion between the smallest and the largest.
            d[order[1]] = ClampToByte((newMin - min) * (max - mid) / (max - min) + mid);
            d[order[2]] = ClampToByte(newMin);
        }
}

TEST(Adjustment, SaturationMatchesTheRuleAsWritten)
{
    const TQpPixelBuffer source = Image(256, 64, 3);
    TQpPixelBuffer fast, slow;
    ASSERT_TRUE(fast.SetFormatAndBounds(pfBGR24, source.GetBounds()));
    ASSERT_TRUE(slow.SetFormatAndBounds(pfBGR24, source.GetBounds()));
    // Mixed signs, the full negative end, a zero beside small values, and equal values.
    for (const TChannelValues values : {TChannelValues{37, -12, 5}, TChannelValues{-50, -50, -50},
                                        TChannelValues{50, 0, -1}, TChannelValues{15, 15, -25}}) {
        // The reference indexes sliders by byte position, blue first.
        const int bgr[3] = {values.Blue, values.Green, values.Red};
        ReferenceSaturation(source, slow, bgr);
        ASSERT_TRUE(ApplySaturation(source, fast, values));
        EXPECT_TRUE(SamePixels(fast, slow)) << values.Red << " " << values.Green << " " << values.Blue;
    }
}

TEST(Adjustment, ChannelMeansAreExact)
{
    // 2^24 + 1 units per channel would already be lost by a single-precision running sum.
    TQpPixelBuffer pixels;
    ASSERT_TRUE(pixels.SetFormatAndBounds(pfBGR24, {0, 0, 400, 400}));
    for (int y = 0; y < 400; ++y)
        std::memset(pixels.PixelPtr(0, y), 255, 400 * 3);
    // One pixel loses 1 in blue and 255 in red.
    pixels.PixelPtr(7, 9)[0] = 254;
    pixels.PixelPtr(7, 9)[2] = 0;
    const TChannelMeans means = ChannelMeans(pixels);
    // Each sum reaches 255 * 160000 = 40,800,000, well past 2^24, where a float sum would no
    // longer count single units.
    EXPECT_DOUBLE_EQ(means.Blue, (255.0 * 160000 - 1) / 160000);
    EXPECT_DOUBLE_EQ(means.Green, 255.0);
    EXPECT_DOUBLE_EQ(means.Red, (255.0 * 160000 - 255) / 160000);
    // An empty buffer gives 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(ChannelMeans(TQpPixelBuffer{}).Red, 0.0);
}

TEST(Adjustment, BandedPassesMatchOneThreadAndTheTables)
{
    // An odd width, so rows do not divide into even halves of pixels.
    const TQpPixelBuffer source = Image(301, 200);
    TQpPixelBuffer one, both;
    ASSERT_TRUE(one.SetFormatAndBounds(pfBGR24, source.GetBounds()));
    ASSERT_TRUE(both.SetFormatAndBounds(pfBGR24, source.GetBounds()));
    const TToneTables tables = AdjustmentTables(TAdjustmentType::Gamma, {30, -20, 7}, {});
    // false runs on one thread, true runs in bands.
    ASSERT_TRUE(ApplyToneTables(source, one, tables, false));
    ASSERT_TRUE(ApplyToneTables(source, both, tables, true));
    EXPECT_TRUE(SamePixels(one, both));
    // Every 13th row and 11th column, each byte must be its channel's table entry for the source
    // byte.
    for (int y = 0; y < source.Height; y += 13)
        for (int x = 0; x < source.Width; x += 11) {
            const std::uint8_t* s = source.PixelPtr(x, y);
            const std::uint8_t* d = both.PixelPtr(x, y);
            ASSERT_EQ(d[0], tables.Blue[s[0]]);
            ASSERT_EQ(d[1], tables.Green[s[1]]);
            ASSERT_EQ(d[2], tables.Red[s[2]]);
        }

    struct TCounter : IProgressMeter
    {
        void Start(int steps) override { Steps = steps; }
        void Step() override { ++Done; }
        int Steps = 0, Done = 0;
    } meter;
    ASSERT_TRUE(ApplySaturation(source, one, {40, -30, 12}, nullptr, false));
    ASSERT_TRUE(ApplySaturation(source, both, {40, -30, 12}, &meter, true));
    EXPECT_TRUE(SamePixels(one, both));
    // One Start for 200 steps and one Step per row of the 200.
    EXPECT_EQ(meter.Steps, 200);
    EXPECT_EQ(meter.Done, 200);
    TQpPixelBuffer other;
    ASSERT_TRUE(other.SetFormatAndBounds(pfBGR24, {0, 0, 3, 3}));
    // A destination of a different size is refused.
    EXPECT_FALSE(ApplySaturation(source, other, {}));
}

TEST(Adjustment, LargeImagesArePreviewedNearOneMegapixel)
{
    int width = 0, height = 0;
    // 2000 by 1500 is 3,000,000 pixels; 169 divides each side by 1.69, so 2000 gives 1183.4, kept
    // as 1183, and 1500 gives 887.6, rounded to 888, for 1,050,504 pixels.
    EXPECT_EQ(PreviewReduction(2000, 1500, width, height), 169);
    EXPECT_EQ(width, 1183);
    EXPECT_EQ(height, 888);
    // 1024 by 1024 is 1,048,576 pixels and gets 100, meaning no reduction.
    EXPECT_EQ(PreviewReduction(1024, 1024, width, height), 100);
    EXPECT_EQ(width, 1024);
    EXPECT_LE(PreviewReduction(640, 480, width, height), 100);
    // Even the largest sides keep at least one pixel.
    EXPECT_GT(PreviewReduction(32767, 32767, width, height), 3000);
    EXPECT_GE(width, 1);

    const TQpPixelBuffer source = Image(60, 40);
    TQpPixelBuffer reduced;
    ASSERT_TRUE(ReduceForPreview(source, 30, 20, reduced));
    EXPECT_EQ(reduced.Width, 30);
    EXPECT_EQ(reduced.Height, 20);
    // Point-sampled: every pixel is one of the source's.
    const std::uint8_t* p = reduced.PixelPtr(5, 5);
    bool found = false;
    for (int y = 0; y < 40 && !found; ++y)
        for (int x = 0; x < 60 && !found; ++x)
            found = std::memcmp(source.PixelPtr(x, y), p, 3) == 0;
    EXPECT_TRUE(found);
}

} // namespace
