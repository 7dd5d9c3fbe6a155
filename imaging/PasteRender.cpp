/*
 * Draws a pasted object with alpha over BGR pixels, either at image size or into a scaled view as
 * a preview. Both map each destination pixel back through a TRectToRotatedRect built from the
 * object's bounds, the flip-adjusted angle and the placement. The object's Sample then mixes its
 * colour with the pixel's current one, and the result overwrites the pixel.
 */
#include "imaging/PasteRender.h"

#include "core/ParallelBands.h"
#include "imaging/RectToRect.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows a band of work holds: enough to outweigh handing it to a thread.
constexpr int kBandRows = 32;

std::uint32_t ColorValueAt(const std::uint8_t* bgr)
{
    // Puts blue in the high byte and red in the low one, the order Sample takes and returns. The
    // writes below put c >> 16 back into byte 0. Bytes B = 1, G = 2, R = 3 give 0x010203.
    return std::uint32_t(bgr[2]) | (std::uint32_t(bgr[1]) << 8) | (std::uint32_t(bgr[0]) << 16);
}

void RenderRows(TQpPixels& pixels, const TBGRWithAlpha& object, const TRectToRotatedRect& mapping,
                const TQpRect& area, int top, int bottom, int quality)
{
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* p = pixels.PixelPtr(area.Left, y);
        for (int x = area.Left; x < area.Right; ++x, p += 3) {
            const TMapPointF s = mapping.MapF(x, y);
            const std::uint32_t c = object.Sample(s.X, s.Y, quality, ColorValueAt(p));
            p[0] = std::uint8_t(c >> 16);
            p[1] = std::uint8_t(c >> 8);
            p[2] = std::uint8_t(c);
        }
    }
}

} // namespace

int PasteAngle(int rotation, bool flipX, bool flipY)
{
    // A single flip mirrors the turn, so its direction reverses. A rotation of 90 with only flipX
    // gives 270, and with both flips it stays 90.
    return flipX == flipY ? rotation : 360 - rotation;
}

TQpRect RenderPastedObject(TQpPixels& pixels, const TBGRWithAlpha& object, const TQpRect& placement,
                           int rotation, int quality, const TQpRect& clip)
{
    if (object.IsEmpty() || placement.IsEmpty())
        return {};
    const TRectToRotatedRect mapping(object.GetBounds(), PasteAngle(rotation, object.FlipX(), object.FlipY()),
                                     TRectToRect::kStretch, placement);
    // The mapped rectangle cut to the picture and to the clip, which is also the rectangle
    // returned as changed.
    const TQpRect area = IntersectRect(IntersectRect(mapping.Destination(), pixels.GetBounds()), clip);
    if (area.IsEmpty())
        return {};
    // Every pixel depends only on its own position and old value, so bands give the same result.
    const int bands = (area.Height() + kBandRows - 1) / kBandRows;
    ParallelBands(bands, [&](int band) {
        const int top = area.Top + band * kBandRows;
        RenderRows(pixels, object, mapping, area, top, std::min(top + kBandRows, area.Bottom), quality);
    });
    return area;
}

TQpRect RenderPastedPreview(TQpPixels& view, const TQpRect& viewArea, const TPasteViewMapping& mapping,
                            const TBGRWithAlpha& object, const TQpRect& placement, int rotation)
{
    const TQpRect area = IntersectRect(viewArea, view.GetBounds());
    // Written as !(x > 0) so that zero, negative and NaN scales all return nothing.
    if (object.IsEmpty() || placement.IsEmpty() || area.IsEmpty() || !(mapping.ScaleX > 0) ||
        !(mapping.ScaleY > 0))
        return {};
    const TRectToRotatedRect toObject(object.GetBounds(),
                                      PasteAngle(rotation, object.FlipX(), object.FlipY()),
                                      TRectToRect::kStretch, placement);
    for (int vy = area.Top; vy < area.Bottom; ++vy) {
        const double iy = mapping.ImageY + vy * mapping.ScaleY;
        // The rounded image position decides whether the view pixel falls inside the placement.
        // The unrounded position is what gets mapped, so sampling keeps its sub-pixel offset.
        const double ry = std::nearbyint(iy);
        if (ry < placement.Top || ry >= placement.Bottom)
            continue;
        std::uint8_t* p = view.PixelPtr(area.Left, vy);
        for (int vx = area.Left; vx < area.Right; ++vx, p += view.BytesPerPixel) {
            const double ix = mapping.ImageX + vx * mapping.ScaleX;
            const double rx = std::nearbyint(ix);
            if (rx < placement.Left || rx >= placement.Right)
                continue;
            const TMapPointF s = toObject.MapF(ix, iy);
            const std::uint32_t c = object.Sample(s.X, s.Y, 0, ColorValueAt(p));
            p[0] = std::uint8_t(c >> 16);
            p[1] = std::uint8_t(c >> 8);
            p[2] = std::uint8_t(c);
        }
    }
    return area;
}
