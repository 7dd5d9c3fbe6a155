/*
 * Implements the bitmap's storage and geometry. MakeImage allocates pages and a pixel window over
 * them at origin (0, 0). Each operation fills such a fresh image from the current window and hands
 * it to Adopt only after every step has succeeded. Paint and Print wrap the current pages in a
 * QImage per call and pass the painter only the source pixels that reach the clip.
 */
#include "imaging/QpLTBitmap.h"

#include "imaging/PixelTransforms.h"
#include "imaging/Resampler.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <new>

bool TQpLTBitmap::MakeImage(int w, int h, int format, TImage& image)
{
    // These checks come before RowStride, so an unknown format or an out-of-range side never
    // reaches the size computation.
    if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide || BitsPerPixel(format) == 0)
        return false;
    const std::size_t stride = RowStride(format, w);
    TImage made;
    // The allocations report failure by null or false instead of throwing, and `image` is not
    // touched until everything has been allocated.
    made.Pixels.reset(new (std::nothrow) TQpLTPixels);
    if (!made.Pixels || !made.Pages.Allocate(stride * std::size_t(h)))
        return false;
    made.Pixels->Init({0, 0, w, h}, made.Pages.Data(), format, int(stride));
    // The caller's image is replaced only on full success.
    image = std::move(made);
    return true;
}

void TQpLTBitmap::Adopt(TImage&& image)
{
    // The window goes first so that it never points at freed pages.
    m_pixels = std::move(image.Pixels);
    m_pages = std::move(image.Pages);
}

bool TQpLTBitmap::SetSize(int w, int h, int format)
{
    TImage image;
    if (!MakeImage(w, h, format, image))
        return false;
    Adopt(std::move(image));
    return true;
}

// Copies through Assign, so the copy gets pages of its own rather than sharing this bitmap's
// memory.
std::unique_ptr<TQpLTBitmap> TQpLTBitmap::Clone() const
{
    if (!m_pixels)
        return nullptr;
    std::unique_ptr<TQpLTBitmap> copy(new (std::nothrow) TQpLTBitmap);
    if (!copy || !copy->Assign(*m_pixels))
        return nullptr;
    return copy;
}

bool TQpLTBitmap::Assign(const TQpPixels& pixels)
{
    TImage image;
    if (!MakeImage(pixels.Width, pixels.Height, pixels.Format, image))
        return false;
    // The new window has origin (0, 0), the source may not: copy by position, not by image coordinate.
    image.Pixels->CopyRect(0, 0, pixels.GetBounds(), pixels);
    Adopt(std::move(image));
    return true;
}

bool TQpLTBitmap::CopyTo(TQpPixelBuffer& buffer) const
{
    if (!m_pixels)
        return false;
    // The buffer takes this window's format and bounds first; if that fails, nothing is copied.
    if (!buffer.SetFormatAndBounds(m_pixels->Format, m_pixels->GetBounds()))
        return false;
    buffer.CopyFrom(*m_pixels);
    return true;
}

bool TQpLTBitmap::Crop(const TQpRect& rect)
{
    if (!m_pixels)
        return false;
    // The rectangle is clipped to the image first; one wholly outside gives false with the image
    // kept. For example, (-10, -10, 50, 50) on a 100x80 image gives r = (0, 0, 50, 50), a 50x50
    // result.
    const TQpRect r = IntersectRect(rect, m_pixels->GetBounds());
    TImage image;
    if (r.IsEmpty() || !MakeImage(r.Width(), r.Height(), m_pixels->Format, image))
        return false;
    // The top-left of r lands at the new image's corner.
    image.Pixels->CopyRect(0, 0, r, *m_pixels);
    Adopt(std::move(image));
    return true;
}

bool TQpLTBitmap::ResizeCanvas(int w, int h)
{
    if (!m_pixels)
        return false;
    TImage image;
    if (!MakeImage(w, h, m_pixels->Format, image))
        return false;
    image.Pixels->CopyFrom(*m_pixels);
    Adopt(std::move(image));
    return true;
}

bool TQpLTBitmap::Resize(int w, int h, const TPixelResampler* resampler)
{
    // Only pfBGR24, because Resample writes nothing for other formats, and the old image would
    // otherwise be replaced by pages nobody filled.
    if (!m_pixels || m_pixels->Format != pfBGR24)
        return false;
    TImage image;
    if (!MakeImage(w, h, m_pixels->Format, image))
        return false;
    // The whole new image is both the destination span and the clip, so every new pixel is
    // computed, each from the whole old image.
    const TQpRect whole{0, 0, w, h};
    // An explicit resampler takes precedence over the QuickDraftResampling flag.
    if (resampler)
        Resample(*image.Pixels, whole, whole, *resampler, m_pixels->GetBounds(), *m_pixels);
    else if (QuickDraftResampling)
        Resample(*image.Pixels, whole, whole, TQuickDraftResampler(), m_pixels->GetBounds(), *m_pixels);
    else
        Resample(*image.Pixels, whole, whole, TLanczosResampler(), m_pixels->GetBounds(), *m_pixels);
    Adopt(std::move(image));
    return true;
}

bool TQpLTBitmap::Mirror()
{
    if (!m_pixels || m_pixels->Format != pfBGR24)
        return false;
    TImage image;
    // If the pixel transform reports failure, the new image is dropped and the old one stays.
    if (!MakeImage(m_pixels->Width, m_pixels->Height, pfBGR24, image) ||
        !MirrorPixels(*m_pixels, *image.Pixels))
        return false;
    Adopt(std::move(image));
    return true;
}

bool TQpLTBitmap::Flip()
{
    if (!m_pixels || m_pixels->Format != pfBGR24)
        return false;
    TImage image;
    if (!MakeImage(m_pixels->Width, m_pixels->Height, pfBGR24, image) ||
        !FlipPixels(*m_pixels, *image.Pixels))
        return false;
    Adopt(std::move(image));
    return true;
}

bool TQpLTBitmap::RotateLeft()
{
    if (!m_pixels || m_pixels->Format != pfBGR24)
        return false;
    TImage image;
    // A quarter turn swaps the sides, so a 640x480 image becomes 480x640.
    if (!MakeImage(m_pixels->Height, m_pixels->Width, pfBGR24, image) ||
        !RotatePixelsLeft(*m_pixels, *image.Pixels))
        return false;
    Adopt(std::move(image));
    return true;
}

bool TQpLTBitmap::RotateRight()
{
    if (!m_pixels || m_pixels->Format != pfBGR24)
        return false;
    TImage image;
    if (!MakeImage(m_pixels->Height, m_pixels->Width, pfBGR24, image) ||
        !RotatePixelsRight(*m_pixels, *image.Pixels))
        return false;
    Adopt(std::move(image));
    return true;
}

void TQpLTBitmap::Release()
{
    // The window goes before the pages, as in Adopt.
    m_pixels.reset();
    m_pages.Free();
}

bool TQpLTBitmap::Wrap(QImage& image) const
{
    if (!m_pixels)
        return false;
    // Only these two formats can be wrapped; any other makes Wrap, and so Paint, return false.
    QImage::Format format = QImage::Format_Invalid;
    if (m_pixels->Format == pfBGR24)
        format = QImage::Format_BGR888;
    else if (m_pixels->Format == pfBGRA32)
        format = QImage::Format_ARGB32; // blue, green, red, alpha in memory on little-endian machines
    if (format == QImage::Format_Invalid)
        return false;
    // The const constructor makes Qt treat the memory as read-only and never take ownership.
    image = QImage(static_cast<const uchar*>(m_pixels->Data), m_pixels->Width, m_pixels->Height,
                   m_pixels->Stride, format);
    return !image.isNull();
}

bool TQpLTBitmap::Paint(QPainter& painter, const TQpRect& dest, const TQpRect* destClip,
                        const TQpRect* source)
{
    QImage image;
    // An inactive painter, an empty destination or an unwrappable format gives false. A clip that
    // misses the destination gives true, because nothing needed drawing.
    if (!painter.isActive() || dest.IsEmpty() || !Wrap(image))
        return false;
    const TQpRect bounds = m_pixels->GetBounds();
    const TQpRect src = source ? IntersectRect(*source, bounds) : bounds;
    // A source reaching outside the image is refused rather than drawn in part, since the part
    // would not fill dest at the requested scale.
    if (src.IsEmpty() || (source && !(src == *source)))
        return false;

    // Only the source pixels that land inside the clip are handed to the painter, so painting a small
    // part of a large image costs that part only.
    TQpRect visible = dest;
    if (destClip) {
        visible = IntersectRect(dest, *destClip);
        if (visible.IsEmpty())
            return true;
    }
    // Source pixels per destination pixel on each axis.
    const double scaleX = double(src.Width()) / dest.Width();
    const double scaleY = double(src.Height()) / dest.Height();
    // The visible span is mapped back to the source, widened outward to whole pixels and kept
    // inside src. For example, src 1000 wide over dest 0..500 gives scaleX 2; visible 101..201
    // then gives sx0 = floor(202) = 202 and sx1 = ceil(402) = 402.
    const int sx0 = std::max(src.Left, int(std::floor(src.Left + (visible.Left - dest.Left) * scaleX)));
    const int sy0 = std::max(src.Top, int(std::floor(src.Top + (visible.Top - dest.Top) * scaleY)));
    const int sx1 = std::min(src.Right, int(std::ceil(src.Left + (visible.Right - dest.Left) * scaleX)));
    const int sy1 = std::min(src.Bottom, int(std::ceil(src.Top + (visible.Bottom - dest.Top) * scaleY)));
    if (sx1 <= sx0 || sy1 <= sy0)
        return true;
    // The exact destination area of those whole source pixels; in the example above it is left
    // 101, width 100. Widening can make it stick out of the visible rectangle by part of a pixel,
    // and the clip set below trims that.
    const QRectF target(dest.Left + (sx0 - src.Left) / scaleX, dest.Top + (sy0 - src.Top) / scaleY,
                        (sx1 - sx0) / scaleX, (sy1 - sy0) / scaleY);

    // Saving and restoring keeps the clip and render hint from leaking into the caller's later
    // drawing.
    painter.save();
    if (destClip)
        painter.setClipRect(QRect(visible.Left, visible.Top, visible.Width(), visible.Height()),
                            Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image, QRectF(sx0, sy0, sx1 - sx0, sy1 - sy0));
    painter.restore();
    return true;
}

bool TQpLTBitmap::Print(QPainter& painter, const TQpRect& rect)
{
    // The whole image stretched over rect, with no clip.
    return Paint(painter, rect, nullptr, nullptr);
}
