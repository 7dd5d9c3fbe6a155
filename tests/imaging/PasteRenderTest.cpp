// Drawing a stored object into an image: nearest with the alpha threshold at quality 0, only the
// placement inside the image and the clip written, and the banded render equal to a plain per-pixel
// loop at the commit quality.

#include "imaging/PasteRender.h"

#include "imaging/RectToRect.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Every byte of the BGR24 picture is set to value; 0xFF gives white.
TQpPixelBuffer Filled(int width, int height, std::uint8_t value)
{
    TQpPixelBuffer pixels;
    EXPECT_TRUE(pixels.SetFormatAndBounds(pfBGR24, {0, 0, width, height}));
    for (int y = 0; y < height; ++y)
        std::fill_n(pixels.PixelPtr(0, y), width * 3, value);
    return pixels;
}

// Red, green and blue of the colour value at the pixel.
std::uint32_t ColorAt(const TQpPixels& pixels, int x, int y)
{
    const std::uint8_t* p = pixels.PixelPtr(x, y);
    // The pixel's third byte goes to the low byte and its first to bits 16 to 23.
    return std::uint32_t(p[2]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[0]) << 16;
}

TEST(PasteRender, NearestKeepsAlphaAboveHalfAndWritesOnlyInsideImageAndClip)
{
    TBGRWithAlpha object;
    ASSERT_TRUE(object.SetSize(4, 2));
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            object.SetPixel(x, y, 0x0000FF, x == 0 ? 127 : x == 1 ? 128 : 255);
    TQpPixelBuffer pixels = Filled(10, 6, 0xFF);
    // Placed half off the left edge and clipped at row 4.
    const TQpRect written = RenderPastedObject(pixels, object, {-2, 2, 2, 6}, 0, 0, {0, 0, 10, 4});
    EXPECT_EQ(written, (TQpRect{0, 2, 2, 4}));
    // Image column 0 shows object column 2, since the 4-pixel-wide object starts at x = -2; its
    // alpha is 255.
    EXPECT_EQ(ColorAt(pixels, 0, 2), 0x0000FFu);
    EXPECT_EQ(ColorAt(pixels, 1, 3), 0x0000FFu);
    EXPECT_EQ(ColorAt(pixels, 0, 4), 0xFFFFFFu) << "outside the clip";
    EXPECT_EQ(ColorAt(pixels, 2, 2), 0xFFFFFFu) << "outside the placement";

    TQpPixelBuffer whole = Filled(10, 6, 0xFF);
    RenderPastedObject(whole, object, {0, 0, 4, 2}, 0, 0, whole.GetBounds());
    // With the object at the origin, alpha 127 leaves white and alpha 128 is drawn, so the nearest
    // path draws from alpha 128 upward.
    EXPECT_EQ(ColorAt(whole, 0, 0), 0xFFFFFFu) << "alpha 127 is background";
    EXPECT_EQ(ColorAt(whole, 1, 0), 0x0000FFu) << "alpha 128 is object";
    object.SetFlipX(true);
    RenderPastedObject(whole, object, {0, 0, 4, 2}, 0, 0, whole.GetBounds());
    // Flipped, column 0 shows object column 3, whose alpha is 255.
    EXPECT_EQ(ColorAt(whole, 0, 0), 0x0000FFu);
    // A placement wholly outside the image writes nothing and returns an empty rectangle.
    EXPECT_TRUE(RenderPastedObject(whole, object, {20, 20, 30, 30}, 0, 2, whole.GetBounds()).IsEmpty());
}

TEST(PasteRender, BandsGiveThePlainLoopsPixelsAtTheCommitQuality)
{
    TBGRWithAlpha object;
    ASSERT_TRUE(object.SetSize(37, 23));
    for (int x = 0; x < 37; ++x)
        for (int y = 0; y < 23; ++y)
            object.SetPixel(x, y, std::uint32_t(x * 7) | std::uint32_t(y * 11) << 8 | 0x400000u,
                            std::uint8_t((x * 13 + y * 5) & 0xFF));
    object.SetFlipY(true);
    TQpPixelBuffer banded = Filled(260, 200, 0x50);
    const TQpRect placement{-10, 7, 243, 190};
    RenderPastedObject(banded, object, placement, 47, 2, banded.GetBounds());

    TQpPixelBuffer plain = Filled(260, 200, 0x50);
    // The reference builds the mapping from the object's bounds onto the placement and samples
    // each pixel in one plain loop.
    const TRectToRotatedRect mapping(object.GetBounds(), PasteAngle(47, false, true), TRectToRect::kStretch,
                                     placement);
    // x starts at 0 because the placement's left edge -10 lies outside the image.
    for (int y = placement.Top; y < placement.Bottom; ++y)
        for (int x = 0; x < placement.Right; ++x) {
            const TMapPointF s = mapping.MapF(x, y);
            std::uint8_t* p = plain.PixelPtr(x, y);
            // The pixel's current colour goes to Sample as the background, and the result's bytes
            // are written back in ColorAt's order.
            const std::uint32_t c = object.Sample(s.X, s.Y, 2, ColorAt(plain, x, y));
            p[0] = std::uint8_t(c >> 16);
            p[1] = std::uint8_t(c >> 8);
            p[2] = std::uint8_t(c);
        }
    // Every row is compared, so pixels outside the placement must stay 0x50 in both.
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(std::memcmp(banded.PixelPtr(0, y), plain.PixelPtr(0, y), 260 * 3), 0) << "row " << y;
}

} // namespace
