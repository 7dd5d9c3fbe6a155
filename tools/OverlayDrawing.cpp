/*
 * Shades a picture outside a kept rectangle, picks a sizing cursor for a handle code, and draws a
 * placed rectangle with its handles. DarkenOutside splits the area around `kept` into four bands
 * and passes each to Darken. DrawPlacedRect inverts pixels through a raster operation, so drawing
 * the same frame twice gives back the picture.
 */
#include "tools/OverlayDrawing.h"

#include "documents/QpGraphicsToolControl.h"

#include <QPainter>
#include <QPen>

#include <cstdint>

namespace {

// Scales the first three bytes of each pixel in the clipped rectangle and leaves any fourth byte
// alone. Example: 200 becomes 200 - 18400/256 = 200 - 71 = 129, and 0 stays 0.
void Darken(TQpPixels& pixels, const TQpRect& rect)
{
    const TQpRect r = IntersectRect(rect, pixels.GetBounds());
    for (int y = r.Top; y < r.Bottom; ++y) {
        std::uint8_t* p = pixels.PixelPtr(r.Left, y);
        for (int x = r.Left; x < r.Right; ++x, p += pixels.BytesPerPixel)
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(p[c] - (p[c] * 92) / 256);
    }
}

} // namespace

void DarkenOutside(TQpPixels& pixels, const TQpRect& image, const TQpRect& kept)
{
    // The top and bottom bands span the image's full width, while the left and right bands cover
    // only the rows of `kept`, so no pixel is darkened twice.
    const TQpRect bands[4] = {{image.Left, image.Top, image.Right, kept.Top},
                              {image.Left, kept.Top, kept.Left, kept.Bottom},
                              {kept.Right, kept.Top, image.Right, kept.Bottom},
                              {image.Left, kept.Bottom, image.Right, image.Bottom}};
    for (const TQpRect& band : bands)
        Darken(pixels, IntersectRect(band, image));
}

bool HandleCursor(int hitCode, int& cursor)
{
    switch (hitCode) {
    // Opposite handles share a cursor: 4 and 8 are vertical, 6 and 10 horizontal, 5 and 9 one
    // diagonal, and 7 and 11 the other.
    case 3:
        cursor = kCursorSizeAll;
        return true;
    case 5:
    case 9:
        cursor = kCursorSizeNESW;
        return true;
    case 6:
    case 10:
        cursor = kCursorSizeWE;
        return true;
    case 7:
    case 11:
        cursor = kCursorSizeNWSE;
        return true;
    case 4:
    case 8:
        cursor = kCursorSizeNS;
        return true;
    default:
        return false;
    }
}

void DrawPlacedRect(QPainter& painter, const TQpRect& rect, QPoint (*handlePoint)(const TQpRect&, int))
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Black "not xor" the destination inverts it.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    if (handlePoint)
        for (int code = 4; code <= 11; ++code) {
            const QPoint h = handlePoint(rect, code);
            painter.fillRect(QRect(h.x() - 4, h.y() - 4, 9, 9), Qt::black);
            // This fill inverts the 7 x 7 centre back again, which leaves a one-pixel inverted
            // ring around untouched pixels.
            painter.fillRect(QRect(h.x() - 3, h.y() - 3, 7, 7), Qt::black);
        }
    QPen dotted(Qt::black, 0, Qt::DotLine);
    dotted.setCosmetic(true);
    painter.setPen(dotted);
    painter.setBrush(Qt::NoBrush);
    // A cosmetic pen covers width + 1 pixels, so subtracting one keeps the frame on the rect's
    // last column and row.
    painter.drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
    painter.restore();
}
