// The free rotation's pixel work: the turned size, exact pixels for a quarter turn, a filtered render
// at angle 0 that gives the source back, the angle of a drawn line, and an auto-crop rectangle that holds
// no uncovered pixel, also on thin pictures; the banded, threaded render against a slow per-pixel one.

#include "imaging/FreeRotation.h"
#include "imaging/FilterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

namespace {

// Fills a BGR24 picture whose bytes are 7x, 5y and x + y, each modulo 256; since 7 and 5 are odd,
// the first two bytes differ for every column and row below 256, so a pixel moved to a wrong place
// shows as a byte mismatch.
TQpPixelBuffer Pattern(int width, int height)
{
    TQpPixelBuffer pixels;
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void.
    EXPECT_TRUE(pixels.SetFormatAndBounds(pfBGR24, {0, 0, width, height}));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.PixelPtr(x, y);
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>(x + y);
        }
    return pixels;
}

TEST(FreeRotation, AQuarterTurnMapsEveryPixelAndCoversEverything)
{
    const TQpPixelBuffer source = Pattern(200, 100);
    TQpPixelBuffer dest;
    std::vector<std::uint8_t> uncovered;
    // Filter 0 copies the pixel at the rounded source position, as SlowRender does.
    ASSERT_TRUE(RenderRotation(source, std::numbers::pi_v<long double> / 2, 0, dest, uncovered));
    ASSERT_EQ(dest.Width, 100);
    ASSERT_EQ(dest.Height, 200);
    // The uncovered vector holds one byte per destination pixel, 1 where no source pixel lands; a
    // quarter turn must leave none set.
    EXPECT_EQ(std::count(uncovered.begin(), uncovered.end(), 1), 0);
    // Destination (x, y) must hold source (199 - y, x): (0, 0) takes the source's top-right pixel
    // (199, 0) and (0, 199) its top-left, a counter-clockwise turn as shown with y downward; rows
    // step by 7 and columns by 3 to keep the check short.
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 100; x += 3)
            ASSERT_EQ(0, std::memcmp(dest.PixelPtr(x, y), source.PixelPtr(199 - y, x), 3)) << x << "," << y;
}

// At angle 0 every sample lands on a source pixel centre, so filter 2 must give the bytes back
// exactly; any drift in sample positions or weight normalisation fails here.
TEST(FreeRotation, TheHermiteRenderAtAngleZeroIsTheSource)
{
    const TQpPixelBuffer source = Pattern(31, 17);
    TQpPixelBuffer dest;
    std::vector<std::uint8_t> uncovered;
    ASSERT_TRUE(RenderRotation(source, 0, 2, dest, uncovered));
    ASSERT_EQ(dest.Width, 31);
    for (int y = 0; y < 17; ++y)
        ASSERT_EQ(0, std::memcmp(dest.PixelPtr(0, y), source.PixelPtr(0, y), 31 * 3)) << y;
}

TEST(FreeRotation, ALineGivesItsAngleAndTheAutoCropHoldsNoWhiteCorner)
{
    // For the segment from (0, 0) to (100, 10) the step is atan(10 / 100), about 0.0997; a steep
    // segment gives the negative small angle, the one that makes it vertical.
    EXPECT_NEAR(static_cast<double>(RotationStep(0, 0, 100, 10)), std::atan(0.1), 1e-15);
    EXPECT_NEAR(static_cast<double>(RotationStep(0, 0, 10, 100)), -std::atan(0.1), 1e-15) << "made upright";
    const long double theta = RotationStep(0, 0, 100, 10);
    const TQpPixelBuffer source = Pattern(120, 80);
    TQpPixelBuffer dest;
    std::vector<std::uint8_t> uncovered;
    ASSERT_TRUE(RenderRotation(source, theta, 0, dest, uncovered));
    // An angle that is no multiple of a quarter turn grows the output, so the width exceeds 120
    // and the corners are uncovered.
    EXPECT_GT(dest.Width, 120);
    EXPECT_GT(std::count(uncovered.begin(), uncovered.end(), 1), 0);
    // The crop is half open, Right and Bottom excluded as the loops below read it, and may contain
    // only covered pixels.
    const TQpRect crop = AutoCropRect(uncovered, dest.Width, dest.Height);
    ASSERT_FALSE(crop.IsEmpty());
    // Its area must exceed half of 120 * 80, that is 4800 pixels, so a tiny but covered rectangle
    // also fails.
    EXPECT_GT(crop.Width() * crop.Height(), 120 * 80 / 2);
    for (int y = crop.Top; y < crop.Bottom; ++y)
        for (int x = crop.Left; x < crop.Right; ++x)
            ASSERT_EQ(uncovered[static_cast<std::size_t>(y) * dest.Width + x], 0) << x << "," << y;
    // An uncovered pixel is white, the same 255 that SlowRender writes outside the source.
    const std::uint8_t* corner = dest.PixelPtr(0, 0);
    EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2]}), (std::vector<int>{255, 255, 255}));
}

// The render as pinned: column ends in extended precision, rows at s0 + y * step in double, coverage by
// rounding halves to even, taps with i outer and j inner summed in single precision.
void SlowRender(const TQpPixels& source, long double theta, int filter, TQpPixelBuffer& dest)
{
    const int w = source.Width, h = source.Height;
    int w2 = 0, h2 = 0;
    RotatedSize(w, h, theta, w2, h2);
    ASSERT_TRUE(dest.SetFormatAndBounds(pfBGR24, {0, 0, w2, h2}));
    const long double c = std::cos(theta), s = std::sin(theta);
    // Centres sit at (n - 1) / 2 so the turn is about the middle of the pixel grid; for 157
    // columns cx is 78.
    const long double cx2 = (w2 - 1) / 2.0L, cy2 = (h2 - 1) / 2.0L, cx = (w - 1) / 2.0L, cy = (h - 1) / 2.0L;
    const TResamplingFilter& kernel = kResamplingFilters[static_cast<std::size_t>(filter)];
    for (int x = 0; x < w2; ++x) {
        const long double dx = x - cx2;
        // Source position of the column's top pixel (dy = -cy2) by sx = dx*c - dy*s + cx, sy =
        // dx*s + dy*c + cy; (x1, y1) is the bottom pixel. At a quarter turn of 200 x 100,
        // destination (0, 0) has dx = -49.5 and cy2 = 99.5, giving source (199, 0) as the first
        // test expects.
        const long double x0 = dx * c + cy2 * s + cx, y0 = dx * s - cy2 * c + cy;
        const long double x1 = dx * c - (h2 - 1 - cy2) * s + cx, y1 = dx * s + (h2 - 1 - cy2) * c + cy;
        // The step per row is the column's span over h2 - 1, taken in long double and then
        // narrowed; max(..., 1) keeps a one-row output from dividing by zero.
        const auto stepX = static_cast<double>((x1 - x0) / std::max(h2 - 1, 1));
        const auto stepY = static_cast<double>((y1 - y0) / std::max(h2 - 1, 1));
        for (int y = 0; y < h2; ++y) {
            // Each row's position is start plus y times step rather than a running sum, so errors
            // do not build up and the result can match the fast render bit for bit.
            const double sx = static_cast<double>(x0) + stepX * y, sy = static_cast<double>(y0) + stepY * y;
            std::uint8_t* out = dest.PixelPtr(x, y);
            const double rx = std::nearbyint(sx), ry = std::nearbyint(sy);
            // Coverage is decided on the rounded position alone: outside 0..w-1 or 0..h-1 the
            // pixel is white even where filter taps would reach inside.
            if (rx < 0 || rx > w - 1 || ry < 0 || ry > h - 1) {
                out[0] = out[1] = out[2] = 255;
            } else if (filter == 0) {
                std::memcpy(out, source.PixelPtr(int(rx), int(ry)), 3);
            } else {
                float sum[3] = {0, 0, 0}, weights = 0;
                // The tap window runs from floor(s - Support) to ceil(s + Support) clipped to the
                // picture, weighted by the kernel at the radial distance; float sums depend on
                // order, so i outer and j inner is part of the pinned result.
                for (int i = std::max(0, int(std::floor(sx - kernel.Support)));
                     i <= std::min(int(std::ceil(sx + kernel.Support)), w - 1); ++i)
                    for (int j = std::max(0, int(std::floor(sy - kernel.Support)));
                         j <= std::min(int(std::ceil(sy + kernel.Support)), h - 1); ++j) {
                        const auto v =
                            float(kernel.Weight(std::sqrt((sx - i) * (sx - i) + (sy - j) * (sy - j))));
                        for (int k = 0; k < 3; ++k)
                            sum[k] += v * source.PixelPtr(i, j)[k];
                        weights += v;
                    }
                // A zero weight sum gives 0; otherwise each channel is the weighted mean, rounded
                // half to even and clamped to 0..255.
                for (int k = 0; k < 3; ++k)
                    out[k] = weights == 0
                                 ? 0
                                 : std::uint8_t(std::clamp(std::nearbyint(sum[k] / weights), 0.f, 255.f));
            }
        }
    }
}

// Seven filters at one non-special angle must equal SlowRender byte for byte, so any change to the
// fast render's arithmetic or summing order has to be mirrored there.
TEST(FreeRotation, TheFastRenderEqualsTheSlowOneForEveryFilter)
{
    const TQpPixelBuffer source = Pattern(157, 93); // wider than two bands of columns
    for (int filter = 0; filter < 7; ++filter) {
        TQpPixelBuffer fast, slow;
        std::vector<std::uint8_t> uncovered;
        ASSERT_TRUE(RenderRotation(source, 0.3171L, filter, fast, uncovered));
        SlowRender(source, 0.3171L, filter, slow);
        ASSERT_EQ(fast.Width, slow.Width);
        for (int y = 0; y < fast.Height; ++y)
            ASSERT_EQ(0, std::memcmp(fast.PixelPtr(0, y), slow.PixelPtr(0, y), std::size_t(fast.Width) * 3))
                << "filter " << filter << " row " << y;
    }
}

// The finishing filter's vector path takes eight pixels at a time and leaves the picture's edges to the
// plain code: every angle quadrant, widths that are no multiple of eight, pictures of a pixel or two,
// and a source whose last pixel ends its memory.
TEST(FreeRotation, TheHermiteRenderEqualsTheSlowOneAtAnyAngleAndSize)
{
    // A fixed seed makes the random source, and any failure, repeat from run to run.
    std::mt19937 random(7);
    // 1.5807963 lies 0.01 past a quarter turn and 0.785398... is pi / 4; the 1 x 1, 2 x 2 and 9 x
    // 3 pictures are narrower than one group of eight.
    const struct
    {
        int Width, Height;
        long double Theta;
    } cases[] = {{203, 71, 0.05L},
                 {64, 129, -0.7L},
                 {97, 88, 1.2L},
                 {131, 67, 1.5807963L},
                 {75, 140, 3.0L},
                 {90, 61, -2.2L},
                 {57, 33, 0.785398163397448309615L},
                 {1, 1, 0.3L},
                 {2, 2, 0.9L},
                 {9, 3, -0.4L},
                 {41, 30, 0}};
    for (const auto& c : cases) {
        // Rows without padding in a block of exactly their size, so a read past the last pixel shows
        // under the address checker.
        std::vector<std::uint8_t> bytes(std::size_t(c.Width) * 3 * c.Height);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        TQpPixels source;
        // The stride is exactly Width * 3, so the last row ends at the end of the vector.
        source.Init({0, 0, c.Width, c.Height}, bytes.data(), pfBGR24, c.Width * 3);
        TQpPixelBuffer fast, slow;
        std::vector<std::uint8_t> uncovered;
        ASSERT_TRUE(RenderRotation(source, c.Theta, 2, fast, uncovered));
        SlowRender(source, c.Theta, 2, slow);
        ASSERT_EQ(fast.Width, slow.Width);
        ASSERT_EQ(fast.Height, slow.Height);
        for (int y = 0; y < fast.Height; ++y)
            ASSERT_EQ(0, std::memcmp(fast.PixelPtr(0, y), slow.PixelPtr(0, y), std::size_t(fast.Width) * 3))
                << c.Width << "x" << c.Height << " at " << static_cast<double>(c.Theta) << ", row " << y;
    }
}

TEST(FreeRotation, AThinPictureGivesAnEmptyOrCoveredAutoCrop)
{
    for (const auto& [w, h] : {std::pair{2, 1000}, std::pair{1000, 2}, std::pair{1, 1}, std::pair{3, 3}}) {
        const TQpPixelBuffer source = Pattern(w, h);
        TQpPixelBuffer dest;
        std::vector<std::uint8_t> uncovered;
        ASSERT_TRUE(RenderRotation(source, std::numbers::pi_v<long double> / 4, 0, dest, uncovered));
        const TQpRect crop = AutoCropRect(uncovered, dest.Width, dest.Height);
        // An empty crop is accepted for these shapes; only a non-empty one is checked to lie
        // inside the output and hold no uncovered pixel.
        if (crop.IsEmpty())
            continue;
        EXPECT_TRUE(crop.Left >= 0 && crop.Top >= 0 && crop.Right <= dest.Width &&
                    crop.Bottom <= dest.Height);
        for (int y = crop.Top; y < crop.Bottom; ++y)
            for (int x = crop.Left; x < crop.Right; ++x)
                ASSERT_EQ(uncovered[std::size_t(y) * dest.Width + x], 0) << w << "x" << h;
    }
}

} // namespace
