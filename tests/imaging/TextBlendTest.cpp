// The text blend: the floor rule for every direction of change, the colour modes with the strong inverse,
// mirroring, a frame partly outside the image, and the nearest stretch of the coverage, empty text
// included.

#include "imaging/TextBlend.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Takes red, green and blue and stores them in BGR order.
TQpPixelBuffer Flat(int width, int height, int red, int green, int blue)
{
    TQpPixelBuffer pixels;
    EXPECT_TRUE(pixels.SetFormatAndBounds(pfBGR24, {0, 0, width, height}));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.PixelPtr(x, y);
            p[0] = static_cast<std::uint8_t>(blue);
            p[1] = static_cast<std::uint8_t>(green);
            p[2] = static_cast<std::uint8_t>(red);
        }
    return pixels;
}

TQpPixelMask Coverage(int width, int height, std::uint8_t value)
{
    TQpPixelMask mask;
    EXPECT_TRUE(mask.SetBounds(0, 0, width, height));
    // The memset treats the mask's values as width * height bytes without row padding, as the
    // tests' indexing of Values also does.
    std::memset(mask.Values, value, static_cast<std::size_t>(width) * height);
    return mask;
}

std::array<int, 3> Rgb(const TQpPixels& pixels, int x, int y)
{
    const std::uint8_t* p = pixels.PixelPtr(x, y);
    // Red comes first, the reverse of the stored order.
    return {p[2], p[1], p[0]};
}

// One pixel (red, green, blue) under coverage a in `style`.
std::array<int, 3> Blended(std::array<int, 3> rgb, int a, const TTextStyle& style)
{
    TQpPixelBuffer pixel = Flat(1, 1, rgb[0], rgb[1], rgb[2]);
    BlendText(pixel, {0, 0, 1, 1}, Coverage(1, 1, static_cast<std::uint8_t>(a)), style);
    return Rgb(pixel, 0, 0);
}

TEST(TextBlend, CoverageFloorsTowardTheTargetAndTheModesPickIt)
{
    TTextStyle black;
    TTextStyle white;
    white.Color = 0xFFFFFF;
    // One step of coverage already moves white one level toward black, and half coverage of white
    // on black gives 127, not 128.
    EXPECT_EQ(Blended({255, 255, 255}, 1, black), (std::array<int, 3>{254, 254, 254}));
    EXPECT_EQ(Blended({0, 0, 0}, 128, white), (std::array<int, 3>{127, 127, 127}));
    // Coverage 0 leaves the pixel and 255 gives the text colour exactly.
    EXPECT_EQ(Blended({10, 20, 30}, 0, white), (std::array<int, 3>{10, 20, 30}));
    EXPECT_EQ(Blended({10, 20, 30}, 255, white), (std::array<int, 3>{255, 255, 255}));
    TTextStyle red;
    red.Color = 0x0000FF; // red in the low byte
    EXPECT_EQ(Blended({0, 0, 0}, 255, red), (std::array<int, 3>{255, 0, 0}));

    TTextStyle inverse;
    inverse.Mode = TTextColorMode::Inverted;
    // The plain inverse is 255 minus each channel: 200, 100, 50 become 55, 155, 205.
    EXPECT_EQ(Blended({200, 100, 50}, 255, inverse), (std::array<int, 3>{55, 155, 205}));
    inverse.StrongInverse = true;
    // The strong inverse sends each channel to 0 or 255: 200 and 128 give 0, while 127, 100, 50
    // and 0 give 255.
    EXPECT_EQ(Blended({200, 100, 50}, 255, inverse), (std::array<int, 3>{0, 255, 255}));
    EXPECT_EQ(Blended({128, 127, 0}, 255, inverse), (std::array<int, 3>{0, 255, 255}));
}

TEST(TextBlend, MirrorsInsideTheFrameAndBlendsOnlyInsideTheImage)
{
    TQpPixelMask fitted = Coverage(4, 2, 0);
    fitted.Values[0] = 255; // the text's top-left pixel
    TTextStyle style;
    TQpPixelBuffer image = Flat(8, 8, 255, 255, 255);
    // A frame inside the image is returned whole, and coverage index 0 lands on its top-left pixel
    // (2, 3).
    EXPECT_EQ(BlendText(image, {2, 3, 6, 5}, fitted, style), (TQpRect{2, 3, 6, 5}));
    EXPECT_EQ(Rgb(image, 2, 3)[0], 0);

    style.MirrorX = true;
    style.MirrorY = true;
    image = Flat(8, 8, 255, 255, 255);
    // Mirrored both ways, coverage (0, 0) of the 4 x 2 frame lands at (2 + 3, 3 + 1) = (5, 4).
    BlendText(image, {2, 3, 6, 5}, fitted, style);
    EXPECT_EQ(Rgb(image, 5, 4)[0], 0);
    EXPECT_EQ(Rgb(image, 2, 3)[0], 255);

    // Partly outside: the part inside is blended, at the right place.
    style = {};
    image = Flat(8, 8, 255, 255, 255);
    const TQpPixelMask full = Coverage(4, 4, 255);
    // The frame {-2, 6, 2, 10} is clipped to {0, 6, 2, 8}; pixel (1, 7) takes coverage (3, 1), and
    // (2, 7) lies outside the frame.
    EXPECT_EQ(BlendText(image, {-2, 6, 2, 10}, full, style), (TQpRect{0, 6, 2, 8}));
    EXPECT_EQ(Rgb(image, 1, 7)[0], 0);
    EXPECT_EQ(Rgb(image, 2, 7)[0], 255);
    EXPECT_TRUE(BlendText(image, {20, 20, 24, 24}, full, style).IsEmpty());
    // A 3 x 3 frame given 4 x 4 coverage is refused and nothing is blended.
    EXPECT_TRUE(BlendText(image, {0, 0, 3, 3}, full, style).IsEmpty()) << "coverage of another size";
}

TEST(TextBlend, TheStretchTakesNearestPixelsAndEmptyTextCoversNothing)
{
    TQpPixelMask text = Coverage(2, 1, 0);
    text.Values[1] = 200;
    TQpPixelMask fitted;
    // Stretching 2 x 1 to 4 x 2 turns each source value into a 2 x 2 block, giving the row 0, 0,
    // 200, 200 twice.
    ASSERT_TRUE(FitCoverage(text, 4, 2, fitted));
    const std::uint8_t row[4] = {0, 0, 200, 200};
    EXPECT_EQ(std::memcmp(fitted.Values, row, 4), 0);
    EXPECT_EQ(std::memcmp(fitted.Values + 4, row, 4), 0);
    // A 1 x 1 target takes source (0, 0), whose value is 0.
    ASSERT_TRUE(FitCoverage(text, 1, 1, fitted));
    EXPECT_EQ(fitted.Values[0], 0);

    // Empty coverage gives a blank mask of the asked size, 5 x 3 here.
    ASSERT_TRUE(FitCoverage(TQpPixelMask{}, 5, 3, fitted));
    EXPECT_EQ(fitted.Width, 5);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(fitted.Values[i], 0);
    // A width of 40000 is refused.
    EXPECT_FALSE(FitCoverage(text, 40000, 2, fitted));
}

} // namespace
