#pragma once
// The text tool's pixel work once the text is drawn: the coverage bitmap (white text on black, one byte a
// pixel) stretched without smoothing to the frame, and blended into the image inside the frame, mirrored
// when asked, either in one colour or in the inverse of each image pixel.

#include "imaging/QpPixels.h"

#include <cstdint>

enum class TTextColorMode
{
    Selected = 0, // the chosen colour
    Inverted = 1  // per channel 255 - c, or with strong inverse 255 below 128 and 0 from 128 on
};

struct TTextStyle
{
    TTextColorMode Mode = TTextColorMode::Selected;
    std::uint32_t Color = 0; // red in the low byte
    bool StrongInverse = false;
    bool MirrorX = false;
    bool MirrorY = false;
};

// `fitted` becomes width x height (at the origin), each pixel the text pixel at floor(x * textWidth /
// width), floor(y * textHeight / height). Text without pixels (every line empty) covers nothing. False,
// with `fitted` empty, for a size the mask cannot hold.
bool FitCoverage(const TQpPixelMask& text, int width, int height, TQpPixelMask& fitted);

// Blends the fitted coverage (the frame's size) into the pfBGR24 image inside frame and image:
// c + floor(a (t - c) / 256) per channel, a = 255 setting the target. Returns the rectangle changed; empty
// when the frame misses the image or the coverage does not have the frame's size.
TQpRect BlendText(TQpPixels& image, const TQpRect& frame, const TQpPixelMask& fitted,
                  const TTextStyle& style);
