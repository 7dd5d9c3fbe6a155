/*
 * Keeps a copy of the document's BGR24 image shrunk by an integer factor with a box filter, and
 * brings it up to date only when it is drawn. EnsureReduced builds the copy for a factor and the
 * current image size, or, when both still match, first reduces whatever ImageChanged marked since.
 * ImageChanged only records changed areas in a grid of 64-pixel tiles. ReducePending turns those
 * marks back into image rectangles, ReduceRects feeds them to Reduce, and Reduce averages each
 * touched cell.
 */
#include "documents/QpGraphicsView.h"

#include "core/ParallelBands.h"
#include "documents/QpGraphicsDocument.h"

#include <algorithm>
#include <cstddef>

// The reduced copy that the view draws at small zooms, and its catching up with changes.

bool TQpGraphicDocumentView::EnsureReduced(int factor)
{
    // m_reducedWidth and m_reducedHeight hold the image size the copy was made from, not the
    // copy's own size, so a resized image fails this test and the copy is rebuilt.
    const int width = m_document.Width();
    const int height = m_document.Height();
    if (m_factor == factor && m_reducedWidth == width && m_reducedHeight == height && !m_reduced.isNull()) {
        ReducePending();
        return true;
    }
    // The factor is cleared before allocating, so a failed allocation leaves ImageChanged and
    // ReduceRects doing nothing until a later call succeeds.
    m_factor = 0;
    m_pendingTiles.clear();
    m_anyPending = false;
    // Cells round up to cover partial edges: a width of 1000 at factor 3 gives 334 cells, the last
    // covering one pixel. An empty image gives a null image and false.
    const int reducedWidth = (width + factor - 1) / factor;
    const int reducedHeight = (height + factor - 1) / factor;
    m_reduced = QImage(reducedWidth, reducedHeight, QImage::Format_BGR888);
    if (m_reduced.isNull())
        return false;
    m_factor = factor;
    m_reducedWidth = width;
    m_reducedHeight = height;
    // One tile for each started 64 pixels: a width of 130 gives 3 tile columns. Every tile starts
    // empty because the full reduction below covers the whole image.
    m_tileColumns = ((width - 1) >> kPendingTileShift) + 1;
    m_pendingTiles.assign(static_cast<std::size_t>(m_tileColumns) *
                              static_cast<std::size_t>(((height - 1) >> kPendingTileShift) + 1),
                          TPendingTile());
    ReduceRects({{0, 0, width, height}});
    return true;
}

void TQpGraphicDocumentView::ReducePending()
{
    if (!m_anyPending || m_tileColumns < 1)
        return;
    // Each marked tile becomes one image rectangle from its stored offsets and is reset to empty,
    // so the next change starts a fresh box.
    m_anyPending = false;
    std::vector<TQpRect> rects;
    for (std::size_t i = 0; i < m_pendingTiles.size(); ++i) {
        TPendingTile& tile = m_pendingTiles[i];
        if (tile.Left == TPendingTile::kEmpty)
            continue;
        const int left = static_cast<int>(i % static_cast<std::size_t>(m_tileColumns)) << kPendingTileShift;
        const int top = static_cast<int>(i / static_cast<std::size_t>(m_tileColumns)) << kPendingTileShift;
        rects.push_back({left + tile.Left, top + tile.Top, left + tile.Right, top + tile.Bottom});
        tile = TPendingTile();
    }
    ReduceRects(rects);
}

void TQpGraphicDocumentView::ReduceRects(const std::vector<TQpRect>& rects)
{
    if (rects.empty() || m_factor < 1 || m_reduced.isNull())
        return;
    // Detached here, once: the bands only write through the pointer.
    std::uint8_t* reduced = m_reduced.bits();
    const qsizetype stride = m_reduced.bytesPerLine();
    // A stroke's few tiles are not worth waking another core for.
    std::size_t area = 0;
    // The summed area decides the path: below 2^18 pixels, a 512 x 512 block, the rectangles are
    // reduced on this thread. Overlapping rectangles count twice.
    for (const TQpRect& rect : rects)
        area += static_cast<std::size_t>(rect.Width()) * static_cast<std::size_t>(rect.Height());
    if (area < (std::size_t{1} << 18)) {
        for (const TQpRect& rect : rects)
            Reduce(rect, reduced, stride);
        return;
    }
    // A band is whole rows of the copy, so no two bands write one cell.
    constexpr int kBandCells = 16;
    // Bands are 16 cells tall, so each starts at a multiple of the factor and never splits a
    // cell's rows. Width and height are image sizes, each band clips every rectangle to its own
    // rows, and Reduce skips the empty results.
    const int bandRows = kBandCells * m_factor;
    const int width = m_reducedWidth;
    const int height = m_reducedHeight;
    ParallelBands((height + bandRows - 1) / bandRows, [&](int band) {
        const TQpRect rows{0, band * bandRows, width, std::min(height, (band + 1) * bandRows)};
        for (const TQpRect& rect : rects)
            Reduce(IntersectRect(rect, rows), reduced, stride);
    });
}

void TQpGraphicDocumentView::Reduce(const TQpRect& rect, std::uint8_t* reduced, qsizetype stride) const
{
    // Only a BGR24 image is reduced; any other format, or no pixels, leaves the copy as it was.
    const TQpPixels* pixels = m_document.CurrentPixels();
    if (!pixels || m_factor < 1 || pixels->Format != pfBGR24)
        return;
    const int k = m_factor;
    const TQpRect bounds = pixels->GetBounds();
    const TQpRect area = IntersectRect(rect, bounds);
    if (area.IsEmpty())
        return;
    // Whole cells of the reduced copy that the rectangle touches.
    const int cellLeft = area.Left / k;
    const int cellTop = area.Top / k;
    const int cellRight = (area.Right + k - 1) / k;
    const int cellBottom = (area.Bottom + k - 1) / k;
    // Each band of k rows is summed down its columns first, a plain loop over bytes that the compiler
    // vectorises, and only then across each cell's k columns.
    const int firstX = cellLeft * k;
    // Right-edge cells may be narrower than k, so endX stops at the image edge and no pixel past
    // it is read.
    const int endX = std::min(cellRight * k, bounds.Right);
    const std::size_t values = static_cast<std::size_t>(endX - firstX) * 3;
    std::vector<std::uint32_t> columns(values);
    for (int cy = cellTop; cy < cellBottom; ++cy) {
        std::fill(columns.begin(), columns.end(), 0u);
        const int y0 = cy * k;
        const int y1 = std::min(y0 + k, bounds.Bottom);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = pixels->PixelPtr(firstX, y);
            std::uint32_t* column = columns.data();
            for (std::size_t i = 0; i < values; ++i)
                column[i] += row[i];
        }
        std::uint8_t* out = reduced + cy * stride + static_cast<std::ptrdiff_t>(cellLeft) * 3;
        const std::uint32_t* column = columns.data();
        for (int cx = cellLeft; cx < cellRight; ++cx, out += 3) {
            // The cell's real width: for an image 10 wide at factor 4, the third cell has w = 10 -
            // 8 = 2.
            const int w = std::min((cx + 1) * k, bounds.Right) - cx * k;
            std::uint32_t b = 0, g = 0, r = 0;
            for (int i = 0; i < w; ++i, column += 3) {
                b += column[0];
                g += column[1];
                r += column[2];
            }
            // The divisor counts only the pixels summed, so edge cells get a true mean. Adding
            // half the count rounds to nearest: a sum of 1021 over 8 pixels gives (1021 + 4) / 8 =
            // 128.
            const std::uint32_t count = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(y1 - y0);
            // Both hold blue, green, red in memory.
            out[0] = static_cast<std::uint8_t>((b + count / 2) / count);
            out[1] = static_cast<std::uint8_t>((g + count / 2) / count);
            out[2] = static_cast<std::uint8_t>((r + count / 2) / count);
        }
    }
}

void TQpGraphicDocumentView::ImageChanged(const TQpRect& rect)
{
    // Long operations report many small changes between two paints; the copy catches up once, when
    // it is drawn.
    if (m_factor < 1 || m_reducedWidth != m_document.Width() || m_reducedHeight != m_document.Height() ||
        m_tileColumns < 1)
        return;
    // The change is clipped to the image. Tile offsets run from 0 to 64, which fit a byte next to
    // the empty mark of 255.
    const TQpRect area = IntersectRect(rect, {0, 0, m_reducedWidth, m_reducedHeight});
    if (area.IsEmpty())
        return;
    constexpr int kTile = 1 << kPendingTileShift;
    // A change over x 100 to 140 marks tile column 1 with offsets 36 to 64 and tile column 2 with
    // offsets 0 to 12.
    for (int row = area.Top >> kPendingTileShift; row <= (area.Bottom - 1) >> kPendingTileShift; ++row) {
        const int top = row << kPendingTileShift;
        const auto tileTop = static_cast<std::uint8_t>(std::max(area.Top - top, 0));
        const auto tileBottom = static_cast<std::uint8_t>(std::min(area.Bottom - top, kTile));
        for (int column = area.Left >> kPendingTileShift; column <= (area.Right - 1) >> kPendingTileShift;
             ++column) {
            const int left = column << kPendingTileShift;
            TPendingTile& tile =
                m_pendingTiles[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_tileColumns) +
                               static_cast<std::size_t>(column)];
            const auto tileLeft = static_cast<std::uint8_t>(std::max(area.Left - left, 0));
            const auto tileRight = static_cast<std::uint8_t>(std::min(area.Right - left, kTile));
            // An empty tile takes the new box as it is; a marked tile grows to the bounding box of
            // both.
            if (tile.Left == TPendingTile::kEmpty) {
                tile = {tileLeft, tileTop, tileRight, tileBottom};
                continue;
            }
            tile.Left = std::min(tile.Left, tileLeft);
            tile.Top = std::min(tile.Top, tileTop);
            tile.Right = std::max(tile.Right, tileRight);
            tile.Bottom = std::max(tile.Bottom, tileBottom);
        }
    }
    m_anyPending = true;
}
