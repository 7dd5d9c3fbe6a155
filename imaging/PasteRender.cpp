#include "imaging/PasteRender.h"

#include "core/ParallelBands.h"
#include "imaging/RectToRect.h"

#include <algorithm>

namespace {

// Rows a band of work holds: enough to outweigh handing it to a thread.
constexpr int kBandRows = 32;

std::uint32_t ColorValueAt(const std::uint8_t* bgr)
{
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
    return flipX == flipY ? rotation : 360 - rotation;
}

TQpRect RenderPastedObject(TQpPixels& pixels, const TBGRWithAlpha& object, const TQpRect& placement,
                           int rotation, int quality, const TQpRect& clip)
{
    if (object.IsEmpty() || placement.IsEmpty())
        return {};
    const TRectToRotatedRect mapping(object.GetBounds(), PasteAngle(rotation, object.FlipX(), object.FlipY()),
                                     TRectToRect::kStretch, placement);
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
