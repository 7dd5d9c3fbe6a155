/*
 * Holds a JPEG as its file bytes plus, read only when needed, its quantised DCT coefficient
 * blocks, so that turns, flips, crops and saves avoid generation loss. Loading reads just the
 * header and decodes pixels; a geometry edit first tries a lossless transform of the bytes, and
 * otherwise reads the coefficients and moves whole blocks in the DCT domain. An edit that would
 * cut through minimum coded units calls LoseStep, after which only the tables, sampling and
 * markers are reused. Save compares current pixels with a reference, re-encodes only the units
 * that differ through EncodeUnit, and hands the assembled block rows to Write.
 */
#include "platform/JpegCodec.h"

#include "platform/ImageCodec.h"
#include "platform/JpegLibrary.h"
#include "platform/JpegMirror.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// True only when every byte was written, the stream flushed and the file closed; the file is
// closed even after a short write.
bool WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0;
    return std::fclose(file) == 0 && written;
}

// Rounds up for positive operands, e.g. CeilDiv(100, 16) = (100 + 15) / 16 = 7 units for a
// 100-pixel edge.
int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

// The basis of the forward DCT: cos((2x + 1) u pi / 16), with the DC scale folded in.
struct TDctBasis
{
    // Value[u][x] is basis u at sample x; applying it to rows and then to columns gives the
    // standard JPEG scale C(u)C(v)/4, since sqrt(0.125) = 0.5 / sqrt(2).
    double Value[8][8];
    TDctBasis()
    {
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x)
                Value[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * M_PI / 16.0);
    }
};

} // namespace

bool TJpegCodec::Load(const std::string& path, TQpPixelBuffer& pixels)
{
    std::vector<std::uint8_t> bytes;
    // A file that cannot be read leaves the codec empty, the same as a refused JPEG.
    if (!TImageCodec::ReadFileBytes(path, bytes)) {
        Release();
        return false;
    }
    return LoadMemory(std::move(bytes), pixels);
}

bool TJpegCodec::LoadMemory(std::vector<std::uint8_t> bytes, TQpPixelBuffer& pixels)
{
    // The allocator asks `pixels` for a BGR24 buffer at the decoded size and reports failure by
    // returning null.
    const TPixelAllocator allocate = [&pixels](int width, int height) -> TQpPixels* {
        return pixels.SetFormatAndBounds(pfBGR24, TQpRect{0, 0, width, height}) ? &pixels : nullptr;
    };
    if (LoadMemory(std::move(bytes), allocate))
        return true;
    // On failure the buffer is emptied as well, so it never holds part of an image.
    pixels.Release();
    return false;
}

bool TJpegCodec::Load(const std::string& path, const TPixelAllocator& allocate)
{
    std::vector<std::uint8_t> bytes;
    if (!TImageCodec::ReadFileBytes(path, bytes)) {
        Release();
        return false;
    }
    return LoadMemory(std::move(bytes), allocate);
}

bool TJpegCodec::LoadMemory(std::vector<std::uint8_t> bytes, const TPixelAllocator& allocate)
{
    // Release comes first, so every failure path below leaves the codec empty.
    Release();
    m_bytes = std::move(bytes);
    if (TImageCodec::DetectFormat(m_bytes.data(), m_bytes.size()) != TRawFormat::Jpeg) {
        Release();
        return false;
    }
    // The coefficients wait in the bytes until an edit needs them, so opening costs one plain decode. A
    // file cut short has no whole coefficients to keep: it opens as plain pixels.
    TImageInfo info;
    // Only the header is parsed here; the decoded size must match that header and the decode must
    // report no damage, or the file is refused.
    if (!ReadCoefficients(true) ||
        !TImageCodec::DecodeMemory(m_bytes.data(), m_bytes.size(), allocate, info) || info.Width != m_width ||
        info.Height != m_height || info.Damaged) {
        Release();
        return false;
    }
    // Freshly loaded bytes are in step and pristine: a save of unchanged pixels can write them
    // back as they are.
    m_holds = true;
    m_inStep = true;
    m_pristine = true;
    // The resolution comes from the pixel decoder, not from the JFIF density fields kept for
    // writing.
    m_dpiX = info.DpiX;
    m_dpiY = info.DpiY;
    return true;
}

bool TJpegCodec::LoadWithoutPixels(std::vector<std::uint8_t> bytes)
{
    Release();
    m_bytes = std::move(bytes);
    // No pixel decode runs, so damaged coded data is not detected here; the resolution stays at
    // the default Release set.
    if (TImageCodec::DetectFormat(m_bytes.data(), m_bytes.size()) != TRawFormat::Jpeg ||
        !ReadCoefficients(true)) {
        Release();
        return false;
    }
    m_holds = true;
    m_inStep = true;
    m_pristine = true;
    return true;
}

bool TJpegCodec::ReadCoefficients(bool headerOnly)
{
    TJpegReader reader;
    // With headerOnly the reader parses markers and tables but no scan data.
    if (!reader.Read(m_bytes.data(), m_bytes.size(), headerOnly))
        return false;
    TJpegHeader& header = reader.Header();
    m_width = header.Width;
    m_height = header.Height;
    m_maxH = header.MaxH;
    m_maxV = header.MaxV;
    m_progressive = header.Progressive;
    m_jfif = header.Jfif;
    m_densityUnit = header.DensityUnit;
    m_densityX = header.DensityX;
    m_densityY = header.DensityY;
    m_components.clear();
    m_components.resize(header.Components.size());
    for (std::size_t c = 0; c < header.Components.size(); ++c) {
        const TJpegHeader::TComponent& source = header.Components[c];
        TComponent& component = m_components[c];
        component.Id = source.Id;
        component.H = source.H;
        component.V = source.V;
        component.QuantSlot = source.QuantSlot;
        // Tables are stored by slot, so components sharing a slot share one table.
        m_quant[component.QuantSlot] = header.Quant[component.QuantSlot];
    }
    m_markers.clear();
    for (TJpegHeader::TMarker& marker : header.Markers)
        m_markers.push_back({marker.Code, std::move(marker.Data)});
    // Grid sizes are derived from the header; any previously held coefficients are freed, so
    // m_coefficientsRead is cleared before a possible read.
    SizeGrids();
    m_coefficientsRead = false;
    if (headerOnly)
        return true;
    const std::size_t count = m_components.size();
    // Fixed arrays of four bound the component count the reader can hand back.
    std::array<int, 4> wide{}, high{};
    std::array<TJpegCoefficients, 4> coefficients;
    for (std::size_t c = 0; c < count; ++c) {
        wide[c] = m_components[c].BlocksWide;
        high[c] = m_components[c].BlocksHigh;
    }
    // The reader fills each component's grid of BlocksWide x BlocksHigh blocks sized by SizeGrids.
    if (!reader.TakeCoefficients(wide.data(), high.data(), coefficients.data()))
        return false;
    for (std::size_t c = 0; c < count; ++c)
        m_components[c].Coefs = std::move(coefficients[c]);
    m_coefficientsRead = true;
    return true;
}

void TJpegCodec::SizeGrids()
{
    // Each component covers whole units: e.g. width 100 with maxH 2 gives units of 16 and 7 units,
    // so H = 2 luma has 14 blocks across and H = 1 chroma has 7.
    const int unitsWide = CeilDiv(m_width, BlockWidth());
    const int unitsHigh = CeilDiv(m_height, BlockHeight());
    for (TComponent& component : m_components) {
        component.BlocksWide = unitsWide * component.H;
        component.BlocksHigh = unitsHigh * component.V;
        component.Coefs.Free();
    }
}

bool TJpegCodec::EnsureCoefficients()
{
    if (m_coefficientsRead)
        return true;
    // Out-of-step coefficients would no longer match the pixels, so they are not read.
    if (!m_inStep)
        return false;
    if (ReadCoefficients(false))
        return true;
    // A read failure, such as damaged scan data, is treated like a lossy edit so that Save
    // re-encodes from pixels.
    LoseStep();
    return false;
}

bool TJpegCodec::TransformBytes(TJpegByteTransform transform, const TQpRect* crop)
{
    // Byte transforms work only on the file as loaded: once coefficients are read or anything has
    // changed, edits go through Transform.
    if (m_coefficientsRead || !m_inStep || !m_pristine)
        return false;
    std::vector<std::uint8_t> transformed;
    // A mirror streams through a few rows of blocks where the whole-image transform holds every block.
    const bool streamed =
        transform == TJpegByteTransform::FlipHorizontal && !crop && MirrorJpegBytes(m_bytes, transformed);
    if (!streamed && !TransformJpegBytes(m_bytes, transform, crop, transformed))
        return false;
    // The previous bytes are kept until the transformed header parses; on failure they and their
    // header are restored, so a failure leaves geometry unchanged.
    std::vector<std::uint8_t> previous = std::move(m_bytes);
    m_bytes = std::move(transformed);
    if (ReadCoefficients(true))
        return true;
    m_bytes = std::move(previous);
    ReadCoefficients(true);
    return false;
}

void TJpegCodec::Release()
{
    // Clearing every flag makes HoldsImage false and blocks any lossless save until the next load.
    m_holds = m_inStep = m_pristine = m_coefficientsRead = false;
    m_dpiX = m_dpiY = kDefaultDpi;
    m_width = m_height = 0;
    m_maxH = m_maxV = 1;
    m_components.clear();
    m_markers.clear();
    m_bytes.clear();
    // clear alone keeps capacity; shrink_to_fit releases the file's memory.
    m_bytes.shrink_to_fit();
}

void TJpegCodec::Sampling(std::uint16_t& horizontal, std::uint16_t& vertical) const
{
    horizontal = static_cast<std::uint16_t>(m_maxH);
    vertical = static_cast<std::uint16_t>(m_maxV);
}

const std::int16_t* TJpegCodec::Block(int component, int blockX, int blockY) const
{
    // Reading is lazy; what the codec holds does not change by it.
    const_cast<TJpegCodec*>(this)->EnsureCoefficients();
    const TComponent& c = m_components[component];
    // Blocks are stored row by row, 64 coefficients each, so block (x, y) starts at (y *
    // BlocksWide + x) * 64.
    return c.Coefs.data() + (static_cast<std::size_t>(blockY) * c.BlocksWide + blockX) * 64;
}

void TJpegCodec::LoseStep()
{
    m_inStep = false;
    m_pristine = false;
    for (TComponent& component : m_components) {
        // Only coefficients are freed; sizes, tables, sampling and markers stay, as Save needs
        // them to re-encode.
        component.Coefs.Free();
    }
}

void TJpegCodec::Transform(TOp op)
{
    // Any geometry change makes the bytes differ from the held image, so a save can no longer copy
    // them.
    m_pristine = false;
    if (op == TOp::Transpose) {
        std::swap(m_width, m_height);
        // Transposing swaps the sampling factors and each table's u and v axes; this geometry
        // bookkeeping runs even when out of step, so a full re-encode uses the right layout.
        std::swap(m_maxH, m_maxV);
        std::array<bool, 4> done{};
        for (TComponent& component : m_components) {
            std::swap(component.H, component.V);
            // Components sharing a slot must transpose their table only once, or a second swap
            // would undo the first.
            if (!done[component.QuantSlot]) {
                done[component.QuantSlot] = true;
                auto& table = m_quant[component.QuantSlot];
                for (int v = 0; v < 8; ++v)
                    for (int u = v + 1; u < 8; ++u)
                        std::swap(table[v * 8 + u], table[u * 8 + v]);
            }
        }
    }
    // Without coefficients in step there are no blocks worth moving.
    if (!m_inStep)
        return;
    for (TComponent& component : m_components) {
        const int wide = component.BlocksWide;
        const int high = component.BlocksHigh;
        std::int16_t* coefs = component.Coefs.data();
        const std::size_t count = component.Coefs.size();
        switch (op) {
        case TOp::HFlip:
            // Blocks are swapped end to end within each row; with odd wide the middle block stays
            // in place.
            for (int y = 0; y < high; ++y)
                for (int x = 0; x < wide / 2; ++x)
                    std::swap_ranges(coefs + (static_cast<std::ptrdiff_t>(y) * wide + x) * 64,
                                     coefs + (static_cast<std::ptrdiff_t>(y) * wide + x + 1) * 64,
                                     coefs + (static_cast<std::ptrdiff_t>(y) * wide + wide - 1 - x) * 64);
            // Within a row-major block index k, u = k % 8, so odd k are exactly the odd horizontal
            // frequencies, e.g. k = 1 is (u 1, v 0).
            for (std::size_t b = 0; b < count; b += 64)
                for (int k = 1; k < 64; k += 2) // odd horizontal frequencies change sign
                    coefs[b + k] = static_cast<std::int16_t>(-coefs[b + k]);
            break;
        case TOp::VFlip:
            for (int y = 0; y < high / 2; ++y)
                std::swap_ranges(coefs + static_cast<std::ptrdiff_t>(y) * wide * 64,
                                 coefs + static_cast<std::ptrdiff_t>(y + 1) * wide * 64,
                                 coefs + static_cast<std::ptrdiff_t>(high - 1 - y) * wide * 64);
            // Here v = k / 8; rows with odd v, such as k = 8 to 15, change sign when mirrored
            // vertically.
            for (std::size_t b = 0; b < count; b += 64)
                for (int k = 8; k < 64; ++k)
                    if ((k / 8) % 2 == 1)
                        coefs[b + k] = static_cast<std::int16_t>(-coefs[b + k]);
            break;
        case TOp::Transpose: {
            // Transpose cannot swap in place because the grid changes shape, so it builds a new
            // grid; out of memory drops to the lossy path.
            TCoefficients turned;
            if (!turned.Allocate(count)) {
                LoseStep();
                return;
            }
            for (int y = 0; y < high; ++y)
                for (int x = 0; x < wide; ++x) {
                    const std::int16_t* from = coefs + (static_cast<std::size_t>(y) * wide + x) * 64;
                    // Block (x, y) moves to row x, column y of the new grid, which is `high`
                    // blocks wide, and each block's coefficients are transposed too.
                    std::int16_t* to = turned.data() + (static_cast<std::size_t>(x) * high + y) * 64;
                    for (int v = 0; v < 8; ++v)
                        for (int u = 0; u < 8; ++u)
                            to[u * 8 + v] = from[v * 8 + u];
                }
            component.Coefs = std::move(turned);
            std::swap(component.BlocksWide, component.BlocksHigh);
            break;
        }
        }
    }
}

bool TJpegCodec::RotateRight()
{
    // Clockwise = transpose, then mirror; the old bottom edge becomes the left edge.
    if (m_height % BlockHeight() != 0)
        LoseStep();
    if (TransformBytes(TJpegByteTransform::RotateRight, nullptr))
        return true;
    // If the read fails, LoseStep has run and Transform only updates geometry.
    EnsureCoefficients();
    Transform(TOp::Transpose);
    Transform(TOp::HFlip);
    // Reports whether the coefficients still match the turned image.
    return m_inStep;
}

bool TJpegCodec::RotateLeft()
{
    // Here the vertical flip after transposing mirrors the old width, so it is the width that must
    // be whole units.
    if (m_width % BlockWidth() != 0)
        LoseStep();
    if (TransformBytes(TJpegByteTransform::RotateLeft, nullptr))
        return true;
    EnsureCoefficients();
    Transform(TOp::Transpose);
    Transform(TOp::VFlip);
    return m_inStep;
}

bool TJpegCodec::FlipHorizontal()
{
    if (m_width % BlockWidth() != 0)
        LoseStep();
    if (TransformBytes(TJpegByteTransform::FlipHorizontal, nullptr))
        return true;
    EnsureCoefficients();
    Transform(TOp::HFlip);
    return m_inStep;
}

bool TJpegCodec::FlipVertical()
{
    if (m_height % BlockHeight() != 0)
        LoseStep();
    if (TransformBytes(TJpegByteTransform::FlipVertical, nullptr))
        return true;
    EnsureCoefficients();
    Transform(TOp::VFlip);
    return m_inStep;
}

bool TJpegCodec::Crop(const TQpRect& rect)
{
    // Refused before anything changes; `rect` must be non-empty and inside the image.
    if (rect.IsEmpty() || rect.Left < 0 || rect.Top < 0 || rect.Right > m_width || rect.Bottom > m_height)
        return false;
    // Cropping to the whole image changes nothing and keeps the current step state.
    if (rect == TQpRect{0, 0, m_width, m_height})
        return m_inStep;
    // Only left and top must lie on the unit grid: a partial unit at the right or bottom is
    // covered by rounding the new grid up.
    if (rect.Left % BlockWidth() != 0 || rect.Top % BlockHeight() != 0)
        LoseStep();
    if (TransformBytes(TJpegByteTransform::None, &rect))
        return true;
    EnsureCoefficients();
    m_pristine = false;
    const int unitLeft = rect.Left / BlockWidth();
    const int unitTop = rect.Top / BlockHeight();
    // The new size is set even when out of step, so Save accepts pixels of the cropped size.
    m_width = rect.Width();
    m_height = rect.Height();
    if (!m_inStep)
        return false;
    for (TComponent& component : m_components) {
        // E.g. a 40-pixel-wide crop with 16-pixel units and H = 2 keeps CeilDiv(40, 16) * 2 = 6
        // blocks across.
        const int wide = CeilDiv(m_width, BlockWidth()) * component.H;
        const int high = CeilDiv(m_height, BlockHeight()) * component.V;
        TCoefficients cropped;
        if (!cropped.Allocate(static_cast<std::size_t>(wide) * high * 64)) {
            LoseStep();
            return false;
        }
        for (int y = 0; y < high; ++y)
            std::memcpy(cropped.data() + static_cast<std::size_t>(y) * wide * 64,
                        component.Coefs.data() +
                            ((static_cast<std::size_t>(unitTop) * component.V + y) * component.BlocksWide +
                             static_cast<std::size_t>(unitLeft) * component.H) *
                                64,
                        static_cast<std::size_t>(wide) * 64 * sizeof(std::int16_t));
        component.Coefs = std::move(cropped);
        component.BlocksWide = wide;
        component.BlocksHigh = high;
    }
    return true;
}

void TJpegCodec::Resized(int width, int height)
{
    // A resize to the same size keeps the coefficients.
    if (width == m_width && height == m_height)
        return;
    LoseStep();
    m_width = width;
    m_height = height;
}

void TJpegCodec::EncodeUnit(const TQpPixels& pixels, const TQpRect& region, int unitX, int unitY,
                            std::vector<TOutputComponent>& components) const
{
    // Built once on first use and shared by all later calls.
    static const TDctBasis basis;
    const int unitW = BlockWidth();
    const int unitH = BlockHeight();
    // Colour planes of the unit, edge pixels repeated beyond the region as libjpeg pads them.
    double planes[3][32][32];
    for (int y = 0; y < unitH; ++y) {
        // Clamping to the last row and column repeats edge pixels into the padding of a partial
        // unit.
        const int sy = std::min(region.Top + unitY * unitH + y, region.Bottom - 1);
        for (int x = 0; x < unitW; ++x) {
            const int sx = std::min(region.Left + unitX * unitW + x, region.Right - 1);
            const std::uint8_t* p = pixels.PixelPtr(sx, sy);
            const double b = p[0], g = p[1], r = p[2];
            // Pixels are stored B, G, R; these are the JFIF YCbCr equations, with chroma offset by
            // 128.
            planes[0][y][x] = 0.299 * r + 0.587 * g + 0.114 * b;
            planes[1][y][x] = -0.168735892 * r - 0.331264108 * g + 0.5 * b + 128.0;
            planes[2][y][x] = 0.5 * r - 0.418687589 * g - 0.081312411 * b + 128.0;
        }
    }
    for (std::size_t c = 0; c < components.size(); ++c) {
        const TComponent& component = m_components[c];
        TOutputComponent& output = components[c];
        // A subsampled component averages step x step pixels per sample; e.g. 4:2:0 chroma with
        // maxH 2 and H 1 averages 2 x 2 pixels of the 16 x 16 unit into one 8 x 8 block.
        const int stepX = m_maxH / component.H;
        const int stepY = m_maxV / component.V;
        const std::uint16_t* quant = m_quant[component.QuantSlot].data();
        for (int by = 0; by < component.V; ++by)
            for (int bx = 0; bx < component.H; ++bx) {
                double samples[8][8];
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        double sum = 0;
                        for (int dy = 0; dy < stepY; ++dy)
                            for (int dx = 0; dx < stepX; ++dx)
                                sum += planes[c][(by * 8 + y) * stepY + dy][(bx * 8 + x) * stepX + dx];
                        // Subtracting 128 centres samples on zero as the JPEG DCT expects.
                        samples[y][x] = sum / (stepX * stepY) - 128.0;
                    }
                double rows[8][8]; // horizontal transform of each row
                for (int y = 0; y < 8; ++y)
                    for (int u = 0; u < 8; ++u) {
                        double sum = 0;
                        for (int x = 0; x < 8; ++x)
                            sum += basis.Value[u][x] * samples[y][x];
                        rows[y][u] = sum;
                    }
                // UnitRows[unitY] is the first band row of this unit row; rows within the unit are
                // BlocksWide blocks apart, and the unit's blocks start unitX * H blocks in.
                std::int16_t* block =
                    output.UnitRows[unitY] + (static_cast<std::size_t>(by) * output.BlocksWide +
                                              static_cast<std::size_t>(unitX) * component.H + bx) *
                                                 64;
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u) {
                        double sum = 0;
                        for (int y = 0; y < 8; ++y)
                            sum += basis.Value[v][y] * rows[y][u];
                        // Dividing by the table entry and rounding quantises with the file's own
                        // table; the clamp keeps the value within int16.
                        const double q = std::nearbyint(sum / quant[v * 8 + u]);
                        block[v * 8 + u] = static_cast<std::int16_t>(Clamp(q, -32767.0, 32767.0));
                    }
            }
    }
}

bool TJpegCodec::Save(const std::string& path, const TQpPixels& current, const TQpPixels* reference,
                      const TQpRect& region, TJpegSaveMode mode, const TQpRect* changed)
{
    // Refused unless a file is held and `current` is BGR24 at the held size with `region` inside
    // it.
    if (!m_holds || current.Format != pfBGR24 || current.Width != m_width || current.Height != m_height ||
        region.IsEmpty() || region.Left < 0 || region.Top < 0 || region.Right > m_width ||
        region.Bottom > m_height)
        return false;
    const bool referenceFits = reference && reference->Format == pfBGR24 && reference->Width == m_width &&
                               reference->Height == m_height;
    // Blocks can be kept only when the reference matches the held geometry, the coefficients are
    // in step and the region starts on the unit grid.
    const bool aligned = mode == TJpegSaveMode::KeepUnchangedBlocks && referenceFits && m_inStep &&
                         region.Left % BlockWidth() == 0 && region.Top % BlockHeight() == 0;
    const TQpRect suspect = changed ? IntersectRect(*changed, region) : region;
    // Compares only rows inside `suspect`; an area outside it counts as unchanged, so an empty
    // `changed` marks every block unchanged.
    auto sameRows = [&](int left, int top, int right, int bottom) {
        const TQpRect rows = IntersectRect({left, top, right, bottom}, suspect);
        for (int y = rows.Top; y < rows.Bottom; ++y)
            if (std::memcmp(current.PixelPtr(rows.Left, y), reference->PixelPtr(rows.Left, y),
                            static_cast<std::size_t>(rows.Width()) * 3) != 0)
                return false;
        return true;
    };
    const TQpRect whole{0, 0, m_width, m_height};
    m_lastSaveCopied = false;
    // An untouched whole file is written from the held bytes, keeping even the original entropy
    // coding.
    if (aligned && m_pristine && region == whole && sameRows(0, 0, m_width, m_height)) {
        m_lastSaveCopied = WriteBytes(path, m_bytes.data(), m_bytes.size());
        return m_lastSaveCopied;
    }
    // Reading coefficients may fail here, which turns the save into a full re-encode.
    const bool keep = aligned && EnsureCoefficients();

    const int unitsWide = CeilDiv(region.Width(), BlockWidth());
    const int unitsHigh = CeilDiv(region.Height(), BlockHeight());
    // The units to encode, found first so that only their rows need storage of their own.
    std::vector<std::uint8_t> encode(static_cast<std::size_t>(unitsWide) * unitsHigh, keep ? 0 : 1);
    std::vector<int> bandRows; // rows of units holding one to encode
    for (int unitY = 0; unitY < unitsHigh; ++unitY) {
        const int top = region.Top + unitY * BlockHeight();
        const int bottom = std::min(top + BlockHeight(), region.Bottom);
        bool any = !keep;
        // Whole rows first: one comparison per row finds the unchanged rows of units, which are nearly all.
        if (keep && !sameRows(region.Left, top, region.Right, bottom))
            for (int unitX = 0; unitX < unitsWide; ++unitX) {
                const int left = region.Left + unitX * BlockWidth();
                if (!sameRows(left, top, std::min(left + BlockWidth(), region.Right), bottom)) {
                    encode[static_cast<std::size_t>(unitY) * unitsWide + unitX] = 1;
                    any = true;
                }
            }
        if (any)
            bandRows.push_back(unitY);
    }

    std::vector<TOutputComponent> components(m_components.size());
    for (std::size_t c = 0; c < m_components.size(); ++c) {
        const TComponent& source = m_components[c];
        TOutputComponent& target = components[c];
        target.BlocksWide = unitsWide * source.H;
        target.BlocksHigh = unitsHigh * source.V;
        const std::size_t rowLength = static_cast<std::size_t>(target.BlocksWide) * 64;
        // Each Rows entry is pointed either at kept coefficients or at a band row below; without
        // `keep`, every unit row is a band row, so none stays null.
        target.Rows.assign(static_cast<std::size_t>(target.BlocksHigh), nullptr);
        target.UnitRows.assign(static_cast<std::size_t>(unitsHigh), nullptr);
        // Band holds V block rows per listed unit row; failing to allocate fails the save.
        if (!target.Band.Allocate(bandRows.size() * source.V * rowLength))
            return false;
        // The region's first unit, in blocks of this component, offsets every source row.
        const int offsetX = region.Left / BlockWidth() * source.H;
        const int offsetY = region.Top / BlockHeight() * source.V;
        auto sourceRow = [&](int y) {
            return source.Coefs.data() +
                   ((static_cast<std::size_t>(offsetY) + y) * source.BlocksWide + offsetX) * 64;
        };
        if (keep)
            for (int y = 0; y < target.BlocksHigh; ++y)
                target.Rows[y] = sourceRow(y);
        for (std::size_t band = 0; band < bandRows.size(); ++band) {
            const int unitY = bandRows[band];
            std::int16_t* rows = target.Band.data() + band * source.V * rowLength;
            target.UnitRows[unitY] = rows;
            for (int by = 0; by < source.V; ++by) {
                const int y = unitY * source.V + by;
                if (keep)
                    std::memcpy(rows + by * rowLength, sourceRow(y), rowLength * sizeof(std::int16_t));
                target.Rows[y] = rows + by * rowLength;
            }
        }
    }
    for (int unitY : bandRows)
        for (int unitX = 0; unitX < unitsWide; ++unitX)
            if (encode[static_cast<std::size_t>(unitY) * unitsWide + unitX])
                EncodeUnit(current, region, unitX, unitY, components);
    // The written file has the region's size, not the held image's.
    return Write(path, components, region.Width(), region.Height());
}

bool TJpegCodec::Write(const std::string& path, const std::vector<TOutputComponent>& components, int width,
                       int height) const
{
    TJpegWriteJob job;
    job.Width = width;
    job.Height = height;
    job.Components.resize(components.size());
    // Tracks which of the four table slots the components use; unused slots are passed as null.
    std::array<bool, 4> slotUsed{};
    for (std::size_t c = 0; c < components.size(); ++c) {
        const TComponent& component = m_components[c];
        TJpegWriteJob::TComponent& target = job.Components[c];
        target.Id = component.Id;
        target.H = component.H;
        target.V = component.V;
        target.QuantSlot = component.QuantSlot;
        target.BlocksWide = components[c].BlocksWide;
        target.BlocksHigh = components[c].BlocksHigh;
        target.Rows = components[c].Rows.data();
        slotUsed[component.QuantSlot] = true;
    }
    for (int slot = 0; slot < 4; ++slot)
        job.Quant[slot] = slotUsed[slot] ? m_quant[slot].data() : nullptr;
    job.Progressive = m_progressive;
    // A file with more than one component is always written with a JFIF header.
    job.Jfif = m_jfif || components.size() != 1;
    // Without a JFIF header in the source, density is written as no unit with a 1:1 aspect.
    job.DensityUnit = m_jfif ? m_densityUnit : 0;
    job.DensityX = m_jfif ? m_densityX : 1;
    job.DensityY = m_jfif ? m_densityY : 1;
    for (const TMarker& marker : m_markers)
        job.Markers.push_back({marker.Code, marker.Data.data(), static_cast<unsigned>(marker.Data.size())});

    // The writer returns its buffer to be released with std::free.
    TJpegBuffer output(nullptr, &std::free);
    std::size_t size = 0;
    return WriteJpegCoefficients(job, output, size) && WriteBytes(path, output.get(), size);
}

} // namespace platform
