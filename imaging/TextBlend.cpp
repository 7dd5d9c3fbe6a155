/*
 * FitCoverage stretches the one-byte text mask to a given size by nearest-pixel sampling, and
 * BlendText mixes that mask into a BGR24 image over a frame. BlendText requires the mask to match
 * the frame's size, so FitCoverage is called with the frame's width and height first.
 */
#include "imaging/TextBlend.h"

#include <vector>

bool FitCoverage(const TQpPixelMask& text, int width, int height, TQpPixelMask& fitted)
{
    // Sizing comes first so that even empty text yields a width x height mask; a failed size is
    // the only false return.
    if (!fitted.SetBounds(0, 0, width, height))
        return false;
    if (text.Width < 1 || text.Height < 1 || !text.Values || width < 1 || height < 1)
        return true;
    std::vector<int> columns(static_cast<std::size_t>(width));
    // The source column for each output column is worked out once and reused on every row; the
    // long long product keeps x * text.Width from overflowing. Example: text width 100 into width
    // 40 gives x = 39 → 3900 / 40 = 97.
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<long long>(x) * text.Width / width);
    for (int y = 0; y < height; ++y) {
        const int sourceRow = static_cast<int>(static_cast<long long>(y) * text.Height / height);
        const std::uint8_t* source = text.Values + static_cast<std::size_t>(sourceRow) * text.Width;
        std::uint8_t* row = fitted.Values + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            row[x] = source[columns[static_cast<std::size_t>(x)]];
    }
    return true;
}

TQpRect BlendText(TQpPixels& image, const TQpRect& frame, const TQpPixelMask& fitted, const TTextStyle& style)
{
    if (image.Format != pfBGR24 || fitted.Width != frame.Width() || fitted.Height != frame.Height() ||
        !fitted.Values)
        return {};
    const TQpRect area = IntersectRect(frame, image.GetBounds());
    if (area.IsEmpty())
        return {};
    // chosen holds blue, green and red in that order, matching the byte order of a BGR24 pixel.
    const int chosen[3] = {static_cast<int>((style.Color >> 16) & 0xFF),
                           static_cast<int>((style.Color >> 8) & 0xFF), static_cast<int>(style.Color & 0xFF)};
    for (int y = area.Top; y < area.Bottom; ++y) {
        // Example with frame Top 10 and Bottom 20: y = 10 reads row 0, or row 9 when MirrorY is
        // set.
        const int row = style.MirrorY ? frame.Bottom - y - 1 : y - frame.Top;
        const std::uint8_t* coverage = fitted.Values + static_cast<std::size_t>(row) * fitted.Width;
        std::uint8_t* pixel = image.PixelPtr(area.Left, y);
        for (int x = area.Left; x < area.Right; ++x, pixel += 3) {
            const int a = coverage[style.MirrorX ? frame.Right - x - 1 : x - frame.Left];
            if (a == 0)
                continue;
            // a = 255 writes the target exactly, since 255/256 of the difference would fall short;
            // e.g. c = 10, target 0, a = 1 gives 10 + (-10 >> 8) = 9.
            for (int channel = 0; channel < 3; ++channel) {
                const int c = pixel[channel];
                int target = chosen[channel];
                if (style.Mode == TTextColorMode::Inverted)
                    target = style.StrongInverse ? (c < 128 ? 255 : 0) : 255 - c;
                // The shift floors a negative difference, which a division would round toward zero.
                pixel[channel] = static_cast<std::uint8_t>(a >= 255 ? target : c + ((a * (target - c)) >> 8));
            }
        }
    }
    return area;
}
