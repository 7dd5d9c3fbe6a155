// The geometry half of the image: EXIF orientation, quarter turns and flips (lossless through the codec
// where it holds the file), crop and changes of size.

#include "model/QpGraphicsImage.h"

#include "platform/ImageLimits.h"
#include "platform/ImageMetadata.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using platform::TImageMetadata;
using platform::TJpegCodec;

namespace {

// Floor and ceiling of a * b / c for non-negative a and positive b, c.
std::int64_t FloorMulDiv(std::int64_t a, std::int64_t b, std::int64_t c)
{
    return a * b / c;
}

std::int64_t CeilMulDiv(std::int64_t a, std::int64_t b, std::int64_t c)
{
    // Adding c - 1 before the division rounds up: a = 3, b = 50, c = 100 gives (150 + 99) / 100 =
    // 2, where FloorMulDiv gives 1.
    return (a * b + c - 1) / c;
}

// Windows MulDiv for positive operands: a 64-bit product, halves rounded away from zero.
int MulDiv(int a, int b, int c)
{
    // Doubling the product and adding c before dividing by 2c rounds to the nearest: 100 * 2 / 3
    // gives 403 / 6 = 67, and 100 * 1 / 3 gives 203 / 6 = 33.
    return static_cast<int>((static_cast<std::int64_t>(a) * b * 2 + c) / (2 * static_cast<std::int64_t>(c)));
}

} // namespace

// Orientation 1 and any value outside 2 to 8 give an empty list, which ApplyOrientation takes as
// nothing to do.
std::vector<TQpGraphicsImage::TTurn> TQpGraphicsImage::OrientationTurns(int orientation)
{
    switch (orientation) {
    case 2:
        return {TTurn::Mirror};
    case 3:
        return {TTurn::Right, TTurn::Right};
    case 4:
        return {TTurn::Flip};
    case 5:
        return {TTurn::Right, TTurn::Mirror};
    case 6:
        return {TTurn::Right};
    case 7:
        return {TTurn::Right, TTurn::Flip};
    case 8:
        return {TTurn::Left};
    default:
        return {};
    }
}

int TQpGraphicsImage::ComposeOrientation(int orientation, TTurn turn)
{
    // Each orientation is known by where it puts the cells of a 3 x 2 picture.
    auto cells = [](const std::vector<TTurn>& turns) {
        // The picture holds 1 to 6 in the first byte of each pixel, row by row, so the order read
        // back after the turns tells where each cell went.
        TQpLTBitmap tiny;
        std::vector<std::uint8_t> result;
        if (!tiny.SetSize(3, 2, pfBGR24))
            return result;
        for (int i = 0; i < 6; ++i)
            tiny.GetPixels()->PixelPtr(i % 3, i / 3)[0] = static_cast<std::uint8_t>(i + 1);
        for (TTurn each : turns)
            ApplyTurn(tiny, each);
        const TQpPixels& pixels = *tiny.GetPixels();
        for (int y = 0; y < pixels.Height; ++y)
            for (int x = 0; x < pixels.Width; ++x)
                result.push_back(pixels.PixelPtr(x, y)[0]);
        // The width goes last so that a 3 x 2 and a 2 x 3 result with the same cell order still
        // differ.
        result.push_back(static_cast<std::uint8_t>(pixels.Width));
        return result;
    };
    std::vector<TTurn> turns = OrientationTurns(orientation);
    turns.push_back(turn);
    const std::vector<std::uint8_t> wanted = cells(turns);
    // The first orientation whose own turns lay the cells out the same way is the composed one. If
    // the tiny picture cannot be allocated, every result is empty and orientation 1 matches.
    for (int candidate = 1; candidate <= 8; ++candidate)
        if (cells(OrientationTurns(candidate)) == wanted)
            return candidate;
    return 1;
}

bool TQpGraphicsImage::ApplyTurn(TQpLTBitmap& image, TTurn turn)
{
    // An empty image counts as turned, which lets Turn pass over an original that is empty while
    // shared.
    if (image.IsEmpty())
        return true;
    switch (turn) {
    case TTurn::Left:
        return image.RotateLeft();
    case TTurn::Right:
        return image.RotateRight();
    case TTurn::Mirror:
        return image.Mirror();
    case TTurn::Flip:
        return image.Flip();
    }
    return false;
}

TQpGraphicsImage::TTurn TQpGraphicsImage::Inverse(TTurn turn)
{
    return turn == TTurn::Left ? TTurn::Right : (turn == TTurn::Right ? TTurn::Left : turn);
}

void TQpGraphicsImage::TurnCodec(TJpegCodec& codec, TTurn turn)
{
    switch (turn) {
    case TTurn::Left:
        codec.RotateLeft();
        break;
    case TTurn::Right:
        codec.RotateRight();
        break;
    case TTurn::Mirror:
        codec.FlipHorizontal();
        break;
    case TTurn::Flip:
        codec.FlipVertical();
        break;
    }
}

// Maps a rectangle from the bounds before the turn: Left on a 4 x 3 image takes {0, 0, 1, 1}, its
// top-left pixel, to {0, 3, 1, 4}, the bottom-left pixel of the 3 x 4 result.
TQpRect TQpGraphicsImage::TurnRect(TTurn turn, const TQpRect& c, int w, int h)
{
    switch (turn) {
    case TTurn::Left:
        return {c.Top, w - c.Right, c.Bottom, w - c.Left};
    case TTurn::Right:
        return {h - c.Bottom, c.Left, h - c.Top, c.Right};
    case TTurn::Mirror:
        return {w - c.Right, c.Top, w - c.Left, c.Bottom};
    case TTurn::Flip:
        return {c.Left, h - c.Bottom, c.Right, h - c.Top};
    }
    return c;
}

// Shows the photograph upright the way every viewer does, as a lossless step of pixels, original and
// codec alike, so that what is saved looks the same everywhere. A codec that cannot turn on whole blocks
// keeps the file's orientation instead and saves with it.
void TQpGraphicsImage::ApplyOrientation()
{
    const int orientation = TImageMetadata::Orientation(m_metadata);
    const std::vector<TTurn> turns = OrientationTurns(orientation);
    if (turns.empty())
        return;
    // Where the codec could only make these turns by cutting through blocks, saving would re-encode the
    // whole photograph: the coefficients stay as the file holds them and are saved with its orientation.
    if (const TJpegCodec* codec = JpegCodec()) {
        // Each turn is checked on the shape the earlier ones leave. A Left or a Mirror needs the
        // width in whole blocks, and a Right or a Flip needs the height. A quarter turn swaps both
        // the sides and the block sizes. For orientation 6 on 4000 x 3000 with 16 x 16 blocks,
        // 3000 % 16 = 8, so the file's orientation is kept.
        int w = codec->Width(), h = codec->Height();
        int unitW = codec->BlockWidth(), unitH = codec->BlockHeight();
        bool whole = codec->CoefficientsInStep();
        for (TTurn turn : turns) {
            whole = whole && ((turn == TTurn::Left || turn == TTurn::Mirror) ? w % unitW : h % unitH) == 0;
            if (turn == TTurn::Left || turn == TTurn::Right) {
                std::swap(w, h);
                std::swap(unitW, unitH);
            }
        }
        m_codecKeepsFileOrientation = !whole;
    }
    // No notifications during loading. Where the codec keeps the file's orientation, each turn is
    // composed into m_codecOrientation instead of moving the coefficients.
    for (TTurn turn : turns)
        Turn(turn, false);
    TImageMetadata::SetShortOrLong(m_metadata, platform::kTagOrientation, 1);
}

void TQpGraphicsImage::SettleCodecOrientation()
{
    if (!m_codecKeepsFileOrientation)
        return;
    m_codecKeepsFileOrientation = false;
    // Runs the turns that show the kept coefficients upright, so that the codec's geometry matches
    // the pixels before a crop or a size change given in the pixels' coordinates.
    if (TJpegCodec* codec = JpegCodec())
        for (TTurn turn : OrientationTurns(m_codecOrientation))
            TurnCodec(*codec, turn);
    m_codecOrientation = 1;
}

bool TQpGraphicsImage::Turn(TTurn turn, bool notify)
{
    DropEditCopiesAhead();
    // The bounds before the turn are kept because TurnRect maps the crop rectangle from them.
    const int w = Width();
    const int h = Height();
    if (m_current->IsEmpty() || !ApplyTurn(*m_current, turn))
        return false;
    // If the original cannot follow, the current image is turned back so that both keep one
    // geometry.
    if (!ApplyTurn(*m_original, turn)) {
        ApplyTurn(*m_current, Inverse(turn));
        return false;
    }
    if (HasCropRect())
        m_cropRect = TurnRect(turn, m_cropRect, w, h);
    if (TJpegCodec* codec = JpegCodec()) {
        if (m_codecKeepsFileOrientation) {
            // The turn only changes how the kept coefficients are shown. Once it brings them to
            // orientation 1, the codec holds them as shown and later turns move the coefficients
            // directly.
            m_codecOrientation = ComposeOrientation(m_codecOrientation, turn);
            m_codecKeepsFileOrientation = m_codecOrientation != 1;
        } else {
            TurnCodec(*codec, turn);
        }
    }
    if (notify) {
        ResetUndoBase();
        CurrentPixelsReplaced();
        GeometryChanged();
    }
    return true;
}

bool TQpGraphicsImage::RotateLeft()
{
    return Turn(TTurn::Left, true);
}

bool TQpGraphicsImage::RotateRight()
{
    return Turn(TTurn::Right, true);
}

bool TQpGraphicsImage::FlipHorizontal()
{
    return Turn(TTurn::Mirror, true);
}

bool TQpGraphicsImage::FlipVertical()
{
    return Turn(TTurn::Flip, true);
}

void TQpGraphicsImage::Crop(const TQpRect& rect)
{
    DropEditCopiesAhead();
    // The request is clipped to the image; a rectangle outside it changes nothing.
    const TQpRect r = IntersectRect(rect, TQpRect{0, 0, Width(), Height()});
    if (r.IsEmpty() || !m_current->Crop(r))
        return;
    // Settled only after the pixels are cropped, so a failed crop leaves the codec as it was, and
    // before codec->Crop, which gets r in upright coordinates.
    SettleCodecOrientation();
    // An empty original is the shared one, already cropped along with the current image.
    if (!m_original->IsEmpty())
        m_original->Crop(r);
    ClearCropRect();
    if (TJpegCodec* codec = JpegCodec())
        codec->Crop(r);
    ResetUndoBase();
    CurrentPixelsReplaced();
    GeometryChanged();
}

bool TQpGraphicsImage::ResizeImage(int width, int height, bool includeOriginal, bool scaleCropRect,
                                   const TPixelResampler* resampler)
{
    DropEditCopiesAhead();
    const int w = Width();
    const int h = Height();
    if (w < 1 || h < 1)
        return false;
    // The new current image, its undo base and, when it goes along, the original.
    m_sizeRefusal = platform::RefuseImageSize(width, height, includeOriginal ? 3 : 2);
    if (!m_sizeRefusal.empty())
        return false;
    // A shared original would be resampled along with the current image.
    if (!includeOriginal)
        PrepareEdit();
    if (!m_current->Resize(width, height, resampler))
        return false;
    // Settled only after resampling succeeded, so a failure leaves the codec untouched.
    SettleCodecOrientation();
    if (scaleCropRect && HasCropRect()) {
        // Rounded inwards, which can leave nothing of a narrow rectangle: then there is no crop any more.
        const TQpRect c = m_cropRect;
        // Left and top round up, right and bottom round down: halving a 100-wide image turns left
        // 3 and right 7 into 2 and 3.
        const TQpRect scaled{static_cast<int>(CeilMulDiv(c.Left, width, w)),
                             static_cast<int>(CeilMulDiv(c.Top, height, h)),
                             static_cast<int>(FloorMulDiv(c.Right, width, w)),
                             static_cast<int>(FloorMulDiv(c.Bottom, height, h))};
        m_cropRect = IntersectRect(scaled, {0, 0, width, height});
    }
    if (includeOriginal && !m_original->IsEmpty()) {
        // An original of the current size takes the new size exactly. One of another size is
        // scaled by the same factors, rounded and kept within 1 to kMaxImageSide: a 2000 x 1000
        // original, with 1000 x 500 resized to 500 x 250, becomes 1000 x 500.
        if (m_original->GetWidth() == w && m_original->GetHeight() == h) {
            m_original->Resize(width, height, resampler);
        } else {
            const double ow = std::nearbyint(static_cast<double>(m_original->GetWidth()) * width / w);
            const double oh = std::nearbyint(static_cast<double>(m_original->GetHeight()) * height / h);
            m_original->Resize(static_cast<int>(Clamp(ow, 1.0, double(kMaxImageSide))),
                               static_cast<int>(Clamp(oh, 1.0, double(kMaxImageSide))), resampler);
        }
    }
    if (TJpegCodec* codec = JpegCodec())
        codec->Resized(width, height);
    ResetUndoBase();
    CurrentPixelsReplaced();
    GeometryChanged();
    return true;
}

bool TQpGraphicsImage::SetImageSize(int width, int height, bool includeOriginal)
{
    DropEditCopiesAhead();
    m_sizeRefusal = platform::RefuseImageSize(width, height, includeOriginal ? 3 : 2);
    if (!m_sizeRefusal.empty())
        return false;
    // The crop rectangle cannot carry over to pixels of a new size.
    ClearCropRect();
    if (!includeOriginal)
        PrepareEdit();
    else if (!m_shared && !m_original->SetSize(width, height, pfBGR24))
        return false;
    if (!m_current->SetSize(width, height, pfBGR24))
        return false;
    SettleCodecOrientation();
    CurrentPixelsReplaced();
    ResetUndoBase();
    if (TJpegCodec* codec = JpegCodec()) {
        codec->Resized(width, height);
        codec->Detach();
    }
    GeometryChanged();
    return true;
}

std::unique_ptr<TQpLTBitmap> TQpGraphicsImage::ScaledCopy(int size)
{
    const int w = Width();
    const int h = Height();
    if (size < 1 || w < 1 || h < 1)
        return nullptr;
    const int longer = std::max(w, h);
    // The longer side becomes size and the shorter keeps the ratio, with at least 1: 4000 x 3000
    // at 256 gives 256 x 192.
    const int other = std::max(1, MulDiv(size, std::min(w, h), longer));
    std::unique_ptr<TQpLTBitmap> copy = m_current->Clone();
    if (!copy || !copy->Resize(w >= h ? size : other, w >= h ? other : size))
        return nullptr;
    return copy;
}

TQpRect TQpGraphicsImage::CropRect() const
{
    return HasCropRect() ? m_cropRect : TQpRect{0, 0, m_current->GetWidth(), m_current->GetHeight()};
}

void TQpGraphicsImage::SetCropRect(const TQpRect& rect)
{
    const TQpRect whole{0, 0, Width(), Height()};
    m_cropRect = IntersectRect(rect, whole);
    // A rectangle covering the whole image is stored as none, so HasCropRect stays false for it.
    if (m_cropRect == whole)
        m_cropRect = {};
    GeometryChanged();
}

void TQpGraphicsImage::ClearCropRect()
{
    // Unlike SetCropRect, this sends no GeometryChanged.
    m_cropRect = {};
}
