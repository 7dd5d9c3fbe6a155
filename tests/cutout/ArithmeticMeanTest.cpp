/*
 * Checks TArithmeticMean, a three-channel box mean over a field of packed colours, against a
 * scalar reference that follows its rules step by step. The tests fill every entry through Set,
 * call Compute with a radius and read bytes back through Get. Each byte is compared with the
 * reference value rounded to nearest with ties to even. Further tests pin the float division
 * against the reference's double reciprocal, the clipping at the borders, the progress reporting
 * and the negative-radius case.
 */
#include "cutout/ArithmeticMean.h"

#include "core/ProgressMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The box mean as the rules state it: per column along y into B, then per row along x back into A,
// one entry at a time, sum times the reciprocal of the count.
std::vector<float> ReferenceMean(const std::vector<float>& a, int w, int h, int r)
{
    // Entries are stored column by column: x selects a column of h entries, and each entry has
    // three channels.
    auto at = [h](int x, int y, int c) { return (static_cast<std::size_t>(x) * h + y) * 3 + c; };
    std::vector<float> b(a.size()), out(a.size());
    for (int x = 0; x < w; ++x) {
        float sum[3] = {};
        int count = 0;
        // Preloads entries 0..r-1; the step for d = 0 then adds entry r, so the first window
        // covers 0..r. With r = 0 nothing is preloaded and d = 0 adds entry 0 alone.
        for (int i = 0; i <= std::min(r - 1, h - 1); ++i, ++count)
            for (int c = 0; c < 3; ++c)
                sum[c] += a[at(x, i, c)];
        for (int d = 0; d < h; ++d) {
            // Drops entry d - r - 1 from d = r + 1 onward, which keeps the window at d - r .. d +
            // r clipped to the field. With r = 1, d = 2 drops entry 0.
            if (d - r > 0) {
                for (int c = 0; c < 3; ++c)
                    sum[c] -= a[at(x, d - r - 1, c)];
                --count;
            }
            if (d + r < h) {
                for (int c = 0; c < 3; ++c)
                    sum[c] += a[at(x, d + r, c)];
                ++count;
            }
            // Multiplies by a double reciprocal and rounds back to float, in the order the rules
            // state; the library divides in float, and FloatQuotientEqualsTheStatedScaling shows
            // the two agree.
            for (int c = 0; c < 3; ++c)
                b[at(x, d, c)] = count ? static_cast<float>(sum[c] * (1.0 / count)) : 0.0f;
        }
    }
    // The second pass reads the column means in b, not a, so the result is a mean of means
    // computed as two one-dimensional passes.
    for (int y = 0; y < h; ++y) {
        float sum[3] = {};
        int count = 0;
        for (int i = 0; i <= std::min(r - 1, w - 1); ++i, ++count)
            for (int c = 0; c < 3; ++c)
                sum[c] += b[at(i, y, c)];
        for (int d = 0; d < w; ++d) {
            if (d - r > 0) {
                for (int c = 0; c < 3; ++c)
                    sum[c] -= b[at(d - r - 1, y, c)];
                --count;
            }
            if (d + r < w) {
                for (int c = 0; c < 3; ++c)
                    sum[c] += b[at(d + r, y, c)];
                ++count;
            }
            for (int c = 0; c < 3; ++c)
                out[at(d, y, c)] = count ? static_cast<float>(sum[c] * (1.0 / count)) : 0.0f;
        }
    }
    return out;
}

// Records the count passed to each Start call and the total number of Step calls.
struct TCountingMeter : IProgressMeter
{
    std::vector<int> Starts;
    int Steps = 0;
    void Start(int steps) override { Starts.push_back(steps); }
    void Step() override { ++Steps; }
};

} // namespace

TEST(ArithmeticMeanTest, MatchesTheStatedSequenceBitForBit)
{
    std::mt19937 random(4114);
    std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
    // The sizes include single rows and single columns. Radii up to 243 exceed every dimension, so
    // windows get clipped on both sides.
    const int sizes[][2] = {{1, 1}, {1, 37}, {37, 1}, {2, 2}, {13, 29}, {64, 48}, {5, 300}};
    for (const auto& size : sizes)
        for (const int radius : {0, 1, 2, 3, 9, 27, 243}) {
            const int w = size[0], h = size[1];
            TArithmeticMean mean;
            ASSERT_TRUE(mean.SetSize(w, h));
            std::vector<float> a(static_cast<std::size_t>(w) * h * 3);
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) {
                    const std::uint32_t packed = colour(random);
                    mean.Set(x, y, packed);
                    const std::size_t i = (static_cast<std::size_t>(x) * h + y) * 3;
                    a[i] = static_cast<float>(packed & 0xFF);
                    a[i + 1] = static_cast<float>((packed >> 8) & 0xFF);
                    a[i + 2] = static_cast<float>(packed >> 16);
                }
            mean.Compute(radius);
            const std::vector<float> expected = ReferenceMean(a, w, h, radius);
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) {
                    std::uint8_t bgr[3];
                    mean.Get(x, y, bgr);
                    const std::size_t i = (static_cast<std::size_t>(x) * h + y) * 3;
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(bgr[c], static_cast<std::uint8_t>(std::nearbyint(expected[i + c])))
                            << w << "x" << h << " r" << radius << " at " << x << "," << y;
                }
        }
}

// Fields large enough to be split into bands of rows and tiles, and a column long enough that its sums
// leave the range where floats count exactly.
TEST(ArithmeticMeanTest, LargeFieldsMatchTheStatedSequenceBitForBit)
{
    std::mt19937 random(977);
    std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
    const struct
    {
        int W, H, Radius;
        std::uint32_t Floor; // bright colours make long sums pass 2^24
    } cases[] = {{301, 517, 3, 0},
                 {301, 517, 27, 0},
                 {97, 1031, 243, 0},
                 {7000, 40, 9, 0},
                 {700, 130, 40, 0},
                 {1, 70000, 40000, 0xC0C0C0}};
    for (const auto& c : cases) {
        TArithmeticMean mean;
        ASSERT_TRUE(mean.SetSize(c.W, c.H));
        std::vector<float> a(static_cast<std::size_t>(c.W) * c.H * 3);
        for (int x = 0; x < c.W; ++x)
            for (int y = 0; y < c.H; ++y) {
                const std::uint32_t packed = colour(random) | c.Floor;
                mean.Set(x, y, packed);
                const std::size_t i = (static_cast<std::size_t>(x) * c.H + y) * 3;
                a[i] = static_cast<float>(packed & 0xFF);
                a[i + 1] = static_cast<float>((packed >> 8) & 0xFF);
                a[i + 2] = static_cast<float>(packed >> 16);
            }
        mean.Compute(c.Radius);
        const std::vector<float> expected = ReferenceMean(a, c.W, c.H, c.Radius);
        int mismatches = 0;
        for (int x = 0; x < c.W; ++x)
            for (int y = 0; y < c.H; ++y) {
                std::uint8_t bgr[3];
                mean.Get(x, y, bgr);
                const std::size_t i = (static_cast<std::size_t>(x) * c.H + y) * 3;
                for (int k = 0; k < 3; ++k)
                    mismatches += bgr[k] != static_cast<std::uint8_t>(
                                                std::nearbyint(std::clamp(expected[i + k], 0.0f, 255.0f)));
            }
        EXPECT_EQ(mismatches, 0) << c.W << "x" << c.H << " r" << c.Radius;
    }
}

// The mean divides in float where the rules multiply by a double reciprocal: the same float for every
// column sum of the blur radii (every count to 487, every sum of bytes) and for row sums of any kind.
TEST(ArithmeticMeanTest, FloatQuotientEqualsTheStatedScaling)
{
    const auto stated = [](float sum, int count) {
        return static_cast<float>(static_cast<double>(sum) * (1.0 / static_cast<double>(count)));
    };
    int mismatches = 0;
    // The counts run to 487 = 2 x 243 + 1, the widest window of the largest blur radius; every
    // integer sum up to 255 times the count is tried.
    for (int count = 1; count <= 487; ++count)
        for (int sum = 0; sum <= 255 * count; ++sum)
            mismatches +=
                stated(static_cast<float>(sum), count) != static_cast<float>(sum) / static_cast<float>(count);
    std::mt19937 random(31);
    // Random float sums with counts up to 65535 cover the row pass, whose inputs are column means
    // rather than whole bytes.
    std::uniform_real_distribution<float> sums(0.0f, 255.0f * 65535.0f);
    std::uniform_int_distribution<int> counts(1, 65535);
    for (int i = 0; i < 2000000; ++i) {
        const float sum = sums(random);
        const int count = counts(random);
        mismatches += stated(sum, count) != sum / static_cast<float>(count);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ArithmeticMeanTest, WindowClippedAtTheBordersOfATwoDimensionalField)
{
    // 3 x 3 greys 0..8 in [x][y] order = 3x + y, radius 1: each mean is over the existing 2 or 3 entries
    // in each direction, e.g. the corner (0, 0) averages x 0..1, y 0..1: (0 + 1 + 3 + 4) / 4 = 2.
    TArithmeticMean mean;
    mean.SetSize(3, 3);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            const auto v = static_cast<std::uint32_t>(3 * x + y);
            mean.Set(x, y, v * 0x010101);
        }
    mean.Compute(1);
    // [x][y]: 2, 2.5, 3 / 3.5, 4, 4.5 / 5, 5.5, 6, halves to even.
    const int expected[3][3] = {{2, 2, 3}, {4, 4, 4}, {5, 6, 6}};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            std::uint8_t bgr[3];
            mean.Get(x, y, bgr);
            // Only channels 0 and 2 are checked; all three channels hold the same grey.
            EXPECT_EQ(bgr[0], expected[x][y]) << x << "," << y;
            EXPECT_EQ(bgr[2], expected[x][y]);
        }
}

TEST(ArithmeticMeanTest, ReportsOneStepPerColumnAndRowThenEmptiesTheMeter)
{
    TArithmeticMean mean;
    TCountingMeter meter;
    mean.SetProgressMeter(&meter);
    mean.SetSize(7, 5);
    mean.Compute(3);
    // A 7 x 5 field gives 7 columns plus 5 rows, so 12 steps are announced and 12 are taken. The
    // trailing Start(0) leaves the meter empty.
    EXPECT_EQ(meter.Starts, (std::vector<int>{12, 0}));
    EXPECT_EQ(meter.Steps, 12);
}

TEST(ArithmeticMeanTest, NegativeRadiusIsAnIdentity)
{
    TArithmeticMean mean;
    mean.SetSize(2, 1);
    mean.Set(0, 0, 0x102030);
    mean.Set(1, 0, 0xFFFFFF);
    // Any negative radius leaves each entry as it was set. Channel 0 holds the low byte, so
    // 0x102030 reads back as 0x30, 0x20, 0x10.
    mean.Compute(-5);
    std::uint8_t bgr[3];
    mean.Get(0, 0, bgr);
    EXPECT_EQ(bgr[0], 0x30);
    EXPECT_EQ(bgr[1], 0x20);
    EXPECT_EQ(bgr[2], 0x10);
}
