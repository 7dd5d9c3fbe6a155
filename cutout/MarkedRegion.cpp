/*
 * Keeps a per-pixel label field over attached pixels and draws each label's display mode straight
 * into those pixels. While a point carries a label with an overlay, its record keeps the photo's
 * colour. Relabel restores that colour, and Render paints over it, so overlays come off exactly.
 * Records lie column by column at x * height + y. SetLabel keeps every label's count in step so
 * that the counts sum to the point count; SetLabelApart leaves that to ApplyCountChanges. Backup,
 * CopyBackup, CopyCurrent and Restore copy rectangles of records and counts but never touch
 * pixels.
 */
#include "cutout/MarkedRegion.h"

#include "core/ParallelBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Clamps before rounding, so 300.0 gives 255 and -3.0 gives 0; nearbyint rounds in the current
// floating-point rounding mode.
inline std::uint8_t RoundToByte(double value)
{
    return static_cast<std::uint8_t>(std::nearbyint(std::clamp(value, 0.0, 255.0)));
}

// Copies the pixel's first three bytes, in blue, green, red order, into the record.
inline void SaveColor(TPointRecord& point, const std::uint8_t* pixel)
{
    point.Blue = pixel[0];
    point.Green = pixel[1];
    point.Red = pixel[2];
}

inline void PutColor(std::uint8_t* pixel, const TPointRecord& point)
{
    pixel[0] = point.Blue;
    pixel[1] = point.Green;
    pixel[2] = point.Red;
}

} // namespace

// Every label starts without overlay; level 3 gives a shadow divisor of 2 * sqrt(2), about 2.83.
TMarkedRegion::TMarkedRegion() : m_mean(std::make_unique<TArithmeticMean>())
{
    m_modes.fill(kModeNone);
    SetShadowLevel(3);
}

// The width * height limit keeps every cell index within 32 bits, which FloodFill's stack of
// uint32 indices relies on.
bool TMarkedRegion::Attach(TQpPixels* pixels)
{
    const bool usable =
        pixels && pixels->BytesPerPixel >= 3 && pixels->Width >= 0 && pixels->Height >= 0 &&
        (pixels->Data || pixels->Width == 0 || pixels->Height == 0) &&
        static_cast<std::uint64_t>(pixels->Width) * static_cast<std::uint64_t>(pixels->Height) <=
            std::numeric_limits<std::uint32_t>::max();
    if (!usable) {
        m_pixels = nullptr;
        Resize(0, 0);
        // A null argument is a successful detach; a non-null buffer that fails the checks reports
        // false.
        return pixels == nullptr;
    }
    m_pixels = pixels;
    // At the same size the records, saved colours and counts stay as they were, and only the pixel
    // pointer changes.
    if (pixels->Width != m_width || pixels->Height != m_height) {
        try {
            Resize(pixels->Width, pixels->Height);
        } catch (const std::bad_alloc&) {
            m_pixels = nullptr;
            Resize(0, 0);
            return false;
        }
    }
    return true;
}

// Sizes are zeroed and both grids freed first, so a throw below leaves a consistent empty field.
// The old and new grids are also never held at once.
void TMarkedRegion::Resize(int width, int height)
{
    m_width = 0;
    m_height = 0;
    m_pointCount = 0;
    m_points.Free();
    m_backupPages.Free();
    m_fillStack = {};
    // Clearing both blur flags makes the next blur Render rebuild the image for the new size.
    m_blurValid = false;
    m_blurTried = false;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Both grids start as zero bytes (every label 0), so only the counts need setting.
    if (!m_points.Allocate(count) || !m_backupPages.Allocate(count * sizeof(TPointRecord)))
        throw std::bad_alloc();
    m_width = width;
    m_height = height;
    m_pointCount = count;
    // With every label at 0, label 0 counts every point in both the live and the backup counts.
    for (TLabelCounts* counts : {&m_counts, &m_backupCounts}) {
        counts->fill(0);
        (*counts)[0] = static_cast<std::uint32_t>(m_pointCount);
    }
}

// Zeroes labels, stored labels and saved colours alike; pixels are untouched, so any overlay drawn
// stays visible.
void TMarkedRegion::ClearPoints()
{
    std::fill(m_points.begin(), m_points.end(), TPointRecord{});
    m_counts.fill(0);
    m_counts[0] = static_cast<std::uint32_t>(m_pointCount);
}

void TMarkedRegion::ClearAll()
{
    ClearPoints();
    // Skipped for an empty field, where there are no backup pages to write.
    if (m_pointCount > 0)
        std::memset(m_backupPages.Data(), 0, m_pointCount * sizeof(TPointRecord));
    m_backupCounts = m_counts;
}

void TMarkedRegion::ClearMarks()
{
    ClearPoints();
}

TBgr TMarkedRegion::UnderlyingColor(int x, int y) const
{
    const TPointRecord& point = m_points[Index(x, y)];
    // Without an overlay the pixel itself is the photo; with one, the pixel shows the overlay and
    // the record holds the photo.
    if (m_modes[point.Label] == kModeNone) {
        const std::uint8_t* pixel = PixelAt(x, y);
        return {pixel[0], pixel[1], pixel[2]};
    }
    return {point.Blue, point.Green, point.Red};
}

void TMarkedRegion::UnderlyingColumn(int x, TBgr* out) const
{
    UnderlyingColumns(x, x + 1, out);
}

// Output is column-major: for first = 4, end = 6 and height 3, pixel (5, 1) lands at out[1 * 3 +
// 1] = out[4]. The first pass copies every pixel; the second overwrites the points whose label has
// an overlay with their saved colour.
void TMarkedRegion::UnderlyingColumns(int first, int end, TBgr* out) const
{
    // The pixels are read a row's short run at a time: a walk down a column would take a cache line, and
    // on most rows a page, per pixel.
    const auto height = static_cast<std::size_t>(m_height);
    const std::ptrdiff_t step = m_pixels->BytesPerPixel;
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* pixel = PixelAt(first, y);
        TBgr* column = out + y;
        for (int x = first; x < end; ++x, pixel += step, column += height)
            *column = {pixel[0], pixel[1], pixel[2]};
    }
    for (int x = first; x < end; ++x) {
        const TPointRecord* points = m_points.data() + Index(x, 0);
        TBgr* column = out + static_cast<std::size_t>(x - first) * height;
        for (std::size_t y = 0; y < height; ++y)
            if (m_modes[points[y].Label] != kModeNone)
                column[y] = {points[y].Blue, points[y].Green, points[y].Red};
    }
}

// Bits 16..23 become blue and the low byte red, so 0x0000FF gives pure red.
void TMarkedRegion::SetFillColor(std::uint32_t colorValue)
{
    m_fillColor = {static_cast<std::uint8_t>(colorValue >> 16), static_cast<std::uint8_t>(colorValue >> 8),
                   static_cast<std::uint8_t>(colorValue)};
}

void TMarkedRegion::SetTintColor(std::uint32_t colorValue)
{
    m_tint[0] = static_cast<float>((colorValue >> 16) & 0xFF) / 255.0f;
    m_tint[1] = static_cast<float>((colorValue >> 8) & 0xFF) / 255.0f;
    m_tint[2] = static_cast<float>(colorValue & 0xFF) / 255.0f;
}

// Levels 1..5 give divisors sqrt(2), 2, 2 * sqrt(2), 4 and 4 * sqrt(2).
void TMarkedRegion::SetShadowLevel(int level)
{
    // Exact powers of two for even levels: repeated products of the rounded root drift above 2.0 and
    // turn halves that must round up into ones that round down.
    level = std::clamp(level, 1, 5);
    m_shadowDivisor = std::ldexp(1.0, level / 2) * (level % 2 != 0 ? std::sqrt(2.0) : 1.0);
}

// The radius is 3^level, so 3, 9, 27, 81 or 243; level 3 matches the default of 27.
void TMarkedRegion::SetBlurLevel(int level)
{
    level = std::clamp(level, 1, 5);
    int radius = 1;
    for (int i = 0; i < level; ++i)
        radius *= 3;
    m_blurRadius = radius;
}

// The image counts as tried before anything can fail, so Render does not retry a failed build. It
// counts as valid only after Compute has run.
void TMarkedRegion::BuildBlurImage()
{
    m_blurValid = false;
    m_blurTried = true;
    if (!m_pixels || !m_mean->SetSize(m_width, m_height))
        return;
    // Columns are independent: bands of them are gathered side by side. Both the grid and the points lie
    // column by column, and a point's saved colour is blue, green, red like a pixel.
    constexpr int kBandColumns = 64;
    // Ceiling division: a width of 130 gives 3 bands, the last covering columns 128 and 129 only.
    ParallelBands((m_width + kBandColumns - 1) / kBandColumns, [this](int band) {
        const int end = std::min(m_width, (band + 1) * kBandColumns);
        const std::ptrdiff_t stride = m_pixels->Stride;
        for (int x = band * kBandColumns; x < end; ++x) {
            std::uint8_t* out = m_mean->Column(x);
            const TPointRecord* point = &m_points[Index(x, 0)];
            const std::uint8_t* pixel = PixelAt(x, 0);
            for (int y = 0; y < m_height; ++y, ++point, pixel += stride, out += 3) {
                // Reading three bytes from &point->Blue works because Blue, Green and Red are
                // consecutive in the packed record.
                const std::uint8_t* color = m_modes[point->Label] == kModeNone ? pixel : &point->Blue;
                out[0] = color[0];
                out[1] = color[1];
                out[2] = color[2];
            }
        }
    });
    m_mean->Compute(m_blurRadius);
    m_blurValid = true;
}

// A switch between two overlay modes leaves the pixels as they are; only RefreshColumn redraws
// them in the new mode.
void TMarkedRegion::SetMode(std::uint8_t label, std::uint8_t mode)
{
    const std::uint8_t old = m_modes[label];
    // A label that gains or loses its overlay while it has points must keep the saved colours in step
    // with the pixels, or the photo's colour is lost at the next redraw.
    const bool gainsOverlay = old == kModeNone && mode != kModeNone && m_counts[label] > 0 && m_pixels;
    const bool losesOverlay = old != kModeNone && mode == kModeNone && m_counts[label] > 0 && m_pixels;
    if (gainsOverlay || losesOverlay) {
        // The loop runs x outer and y inner, following the records' memory order. Saving happens
        // before the mode changes, while the pixels still show the photo.
        for (int x = 0; x < m_width; ++x)
            for (int y = 0; y < m_height; ++y) {
                TPointRecord& point = m_points[Index(x, y)];
                if (point.Label != label)
                    continue;
                if (gainsOverlay)
                    SaveColor(point, PixelAt(x, y));
                else
                    PutColor(PixelAt(x, y), point);
            }
    }
    // The mode is set before the blur build so that the gather reads this label's points from the
    // colours just saved.
    m_modes[label] = mode;
    if (mode == kModeBlur)
        BuildBlurImage();
    if (gainsOverlay)
        for (int x = 0; x < m_width; ++x)
            RefreshColumn(x, label);
}

// Fill ignores the saved colour. The other modes derive the pixel from the photo colour kept in
// the record, never from what the pixel shows now.
void TMarkedRegion::Render(std::uint8_t* pixel, const TPointRecord& point, std::uint8_t mode, int x, int y)
{
    const std::uint8_t saved[3] = {point.Blue, point.Green, point.Red};
    switch (mode) {
    case kModeFill:
        pixel[0] = m_fillColor.Blue;
        pixel[1] = m_fillColor.Green;
        pixel[2] = m_fillColor.Red;
        return;
    case kModeShadow:
        for (int c = 0; c < 3; ++c)
            pixel[c] = RoundToByte(saved[c] / m_shadowDivisor);
        return;
    case kModeBlur:
        // A change of size leaves no blur image; one that cannot be had is not retried point by point.
        if (!m_blurValid && !m_blurTried)
            BuildBlurImage();
        // Without a blur image the pixel keeps the photo colour that Relabel or RefreshColumn just
        // put there.
        if (m_blurValid)
            m_mean->Get(x, y, pixel);
        return;
    case kModeMonochrome: {
        // Takes the brightest channel times the tint: saved (10, 200, 90) with tint (0, 0.5, 1)
        // gives (0, 100, 200).
        const double v = std::max({saved[0], saved[1], saved[2]});
        for (int c = 0; c < 3; ++c)
            pixel[c] = RoundToByte(v * m_tint[c]);
        return;
    }
    case kModeThresholdNegative:
        for (int c = 0; c < 3; ++c)
            pixel[c] = saved[c] > 127 ? 0 : 255;
        return;
    default:
        break;
    }
    // Any other mode leaves the pixel as it is.
    if (mode < kModeHatchGrey || mode > kModeHatchGreenBlue)
        return;
    std::uint8_t v = std::max({saved[0], saved[1], saved[2]});
    // Points where x mod 5 equals y mod 6, such as (7, 2), are drawn inverted, which forms the
    // hatch lines.
    if (x % 5 == y % 6)
        v = static_cast<std::uint8_t>(255 - v);
    // Which of blue, green, red carry v; the others are 0.
    static constexpr bool kChannels[7][3] = {{true, true, true},   {false, false, true}, {false, true, false},
                                             {true, false, false}, {false, true, true},  {true, false, true},
                                             {true, true, false}};
    // Modes 20..26 select rows 0..6; kModeHatchRed (21) selects row 1, so only red carries v.
    const bool* on = kChannels[mode - kModeHatchGrey];
    for (int c = 0; c < 3; ++c)
        pixel[c] = on[c] ? v : 0;
}

// The steps must run in this order. First the photo colour is secured: saved from the pixel if the
// old label has no overlay, else put back from the record. Only then does Render draw the new
// label's overlay from it.
bool TMarkedRegion::Relabel(int x, int y, std::uint8_t label, std::uint8_t& old)
{
    TPointRecord& point = m_points[Index(x, y)];
    old = point.Label;
    if (label == old)
        return false;
    std::uint8_t* pixel = PixelAt(x, y);
    if (m_modes[old] == kModeNone)
        SaveColor(point, pixel);
    else
        PutColor(pixel, point);
    if (m_modes[label] != kModeNone)
        Render(pixel, point, m_modes[label], x, y);
    point.Label = label;
    return true;
}

bool TMarkedRegion::SetLabel(int x, int y, std::uint8_t label)
{
    std::uint8_t old = 0;
    if (!Relabel(x, y, label, old))
        return false;
    // The counts change only after an actual change, so the per-label totals keep summing to the
    // point count.
    --m_counts[old];
    ++m_counts[label];
    return true;
}

bool TMarkedRegion::SetLabelApart(int x, int y, std::uint8_t label, TCountChanges& changes)
{
    std::uint8_t old = 0;
    if (!Relabel(x, y, label, old))
        return false;
    --changes[old];
    ++changes[label];
    return true;
}

// Sums in 64 bits so that negative changes apply correctly: a count of 5 with a change of -3 gives
// 2.
void TMarkedRegion::ApplyCountChanges(const TCountChanges& changes)
{
    for (std::size_t label = 0; label < changes.size(); ++label)
        m_counts[label] =
            static_cast<std::uint32_t>(static_cast<std::int64_t>(m_counts[label]) + changes[label]);
}

// The rectangle is half-open: starting from EmptyFieldRect, including (3, 4) gives {3, 4, 4, 5}.
void TMarkedRegion::Include(TQpRect& rect, int x, int y)
{
    rect.Left = std::min(rect.Left, x);
    rect.Top = std::min(rect.Top, y);
    rect.Right = std::max(rect.Right, x + 1);
    rect.Bottom = std::max(rect.Bottom, y + 1);
}

TQpRect TMarkedRegion::FloodFill(int x, int y, std::uint8_t label)
{
    TQpRect rect = EmptyFieldRect();
    const std::uint8_t target = Label(x, y);
    if (target == label)
        return rect;
    // Cell indices rather than packed 16-bit halves, so fields wider or taller than 32767 cannot wrap.
    if (m_fillStack.size() < m_pointCount)
        m_fillStack.resize(m_pointCount);
    std::uint32_t* stack = m_fillStack.data();
    std::size_t top = 0;
    const auto visit = [&](int vx, int vy) {
        const std::size_t index = Index(vx, vy);
        if (m_points[index].Label != target)
            return;
        stack[top++] = static_cast<std::uint32_t>(index);
        SetLabel(vx, vy, label);
        Include(rect, vx, vy);
    };
    visit(x, y);
    const auto height = static_cast<std::uint32_t>(m_height);
    while (top > 0) {
        const std::uint32_t index = stack[--top];
        // Decodes the column-major index: with height 10, index 37 is (3, 7).
        const int px = static_cast<int>(index / height);
        const int py = static_cast<int>(index % height);
        if (px < m_width - 1)
            visit(px + 1, py);
        if (px > 0)
            visit(px - 1, py);
        if (py < m_height - 1)
            visit(px, py + 1);
        if (py > 0)
            visit(px, py - 1);
    }
    return rect;
}

bool TMarkedRegion::FillFirst(std::uint8_t from, std::uint8_t to, TQpRect* changed)
{
    // The count answers most calls for a missing label without scanning the grid.
    if (m_counts[from] == 0)
        return false;
    const auto it = std::find_if(m_points.begin(), m_points.end(),
                                 [from](const TPointRecord& point) { return point.Label == from; });
    if (it == m_points.end())
        return false;
    const auto index = static_cast<std::size_t>(it - m_points.begin());
    // The first match in memory order is the leftmost column's topmost point with that label.
    const TQpRect rect = FloodFill(static_cast<int>(index / static_cast<std::size_t>(m_height)),
                                   static_cast<int>(index % static_cast<std::size_t>(m_height)), to);
    if (changed)
        *changed = rect;
    return true;
}

TQpRect TMarkedRegion::RelabelColumnIf(int x, std::uint8_t a, std::uint8_t b, std::uint8_t label)
{
    TQpRect rect = EmptyColumnRect(x);
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t current = m_points[Index(x, y)].Label;
        // Only points whose label actually changed widen the rectangle.
        if ((current == a || current == b) && SetLabel(x, y, label))
            Include(rect, x, y);
    }
    return rect;
}

TQpRect TMarkedRegion::RelabelColumn(int x, std::uint8_t label)
{
    TQpRect rect = EmptyColumnRect(x);
    for (int y = 0; y < m_height; ++y)
        if (SetLabel(x, y, label))
            Include(rect, x, y);
    return rect;
}

// Redraws the overlay of every point carrying the label. PutColor first resets the pixel to the
// photo, so modes that write nothing leave the photo showing.
TQpRect TMarkedRegion::RefreshColumn(int x, std::uint8_t label)
{
    const std::uint8_t mode = m_modes[label];
    const TPointRecord* points = m_points.data() + Index(x, 0);
    int first = m_height;
    int last = -1;
    // The blur, the slow effect to refresh, copies its image straight; the others go through Render.
    const bool blur = mode == kModeBlur && m_blurValid;
    for (int y = 0; y < m_height; ++y) {
        const TPointRecord& point = points[y];
        if (point.Label != label)
            continue;
        if (blur) {
            m_mean->Get(x, y, PixelAt(x, y));
        } else if (mode != kModeNone) {
            std::uint8_t* pixel = PixelAt(x, y);
            PutColor(pixel, point);
            Render(pixel, point, mode, x, y);
        }
        first = std::min(first, y);
        last = y;
    }
    // The rectangle spans the label's first to last row in this column, even for a label without
    // overlay, whose pixels are not written.
    return first <= last ? TQpRect{x, first, x + 1, last + 1} : EmptyColumnRect(x);
}

TQpRect TMarkedRegion::SwapColumn(int x, std::uint8_t a, std::uint8_t b)
{
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t current = m_points[Index(x, y)].Label;
        if (current == a)
            SetLabel(x, y, b);
        else if (current == b)
            SetLabel(x, y, a);
    }
    // The whole column is reported whether or not any point changed.
    return {x, 0, x + 1, m_height};
}

// Shows the stored label shifted by offset and keeps the shown one: label 1 with stored 2 and
// offset 5 becomes label 7 with stored 1.
TQpRect TMarkedRegion::ShowStoredColumn(int x, std::uint8_t offset)
{
    for (int y = 0; y < m_height; ++y) {
        TPointRecord& point = m_points[Index(x, y)];
        const std::uint8_t stored = point.StoredLabel;
        point.StoredLabel = point.Label;
        SetLabel(x, y, static_cast<std::uint8_t>(offset + stored));
    }
    return {x, 0, x + 1, m_height};
}

// Undoes ShowStoredColumn: label 7 with stored 1 and offset 5 becomes stored 2 with label 1 again.
// The subtraction wraps in 8 bits.
TQpRect TMarkedRegion::ShowMarksColumn(int x, std::uint8_t offset)
{
    for (int y = 0; y < m_height; ++y) {
        TPointRecord& point = m_points[Index(x, y)];
        const std::uint8_t stored = point.StoredLabel;
        point.StoredLabel = static_cast<std::uint8_t>(point.Label - offset);
        SetLabel(x, y, stored);
    }
    return {x, 0, x + 1, m_height};
}

TQpRect TMarkedRegion::BoundsOfLabel(std::uint8_t label) const
{
    TLabelSet labels;
    labels.set(label);
    return BoundsOfSet(labels);
}

// An empty set, or one with no points, returns EmptyFieldRect.
TQpRect TMarkedRegion::BoundsOfSet(const TLabelSet& labels) const
{
    // Only the first and the last member of each column can widen the rectangle.
    TQpRect rect = EmptyFieldRect();
    for (int x = 0; x < m_width; ++x) {
        const TPointRecord* column = m_points.data() + Index(x, 0);
        int first = 0;
        while (first < m_height && !labels[column[first].Label])
            ++first;
        if (first == m_height)
            continue;
        int last = m_height - 1;
        // No bound check is needed here: the forward scan found a member at first, so this scan
        // stops there at the latest.
        while (!labels[column[last].Label])
            --last;
        Include(rect, x, first);
        Include(rect, x, last);
    }
    return rect;
}

TQpRect TMarkedRegion::Clip(const TQpRect& rect) const
{
    return IntersectRect(rect, Bounds());
}

// The grid holds r.Height() records per column, columns left to right over the clipped rectangle.
void TMarkedRegion::CopyGrid(const TPointRecord* source, const TQpRect& rect, TPointGrid& grid) const
{
    const TQpRect r = Clip(rect);
    grid.clear();
    if (r.IsEmpty())
        return;
    grid.reserve(static_cast<std::size_t>(r.Width()) * static_cast<std::size_t>(r.Height()));
    for (int x = r.Left; x < r.Right; ++x) {
        const TPointRecord* column = source + Index(x, 0);
        grid.insert(grid.end(), column + r.Top, column + r.Bottom);
    }
}

void TMarkedRegion::Backup(const TQpRect& rect)
{
    // The counts are taken even when the rectangle is clipped away entirely.
    m_backupCounts = m_counts;
    const TQpRect r = Clip(rect);
    if (r.IsEmpty())
        return;
    for (int x = r.Left; x < r.Right; ++x) {
        const auto from = m_points.begin() + static_cast<std::ptrdiff_t>(Index(x, 0));
        // Records go to the same indices in the backup pages, so the backup is a full-size copy in
        // which only backed-up rectangles are filled.
        std::copy(from + r.Top, from + r.Bottom, BackupPoints() + Index(x, 0) + r.Top);
    }
}

void TMarkedRegion::CopyBackup(TLabelCounts& counts, const TQpRect& rect, TPointGrid& grid) const
{
    counts = m_backupCounts;
    CopyGrid(BackupPoints(), rect, grid);
}

void TMarkedRegion::CopyCurrent(TLabelCounts& counts, const TQpRect& rect, TPointGrid& grid) const
{
    counts = m_counts;
    CopyGrid(m_points.data(), rect, grid);
}

// An empty rectangle with an empty grid succeeds and replaces only the counts. The pixels still
// show the old labels' overlays until they are redrawn.
bool TMarkedRegion::Restore(const TLabelCounts& counts, const TQpRect& rect, const TPointGrid& grid)
{
    const TQpRect r = Clip(rect);
    const std::size_t area =
        r.IsEmpty() ? 0 : static_cast<std::size_t>(r.Width()) * static_cast<std::size_t>(r.Height());
    if (grid.size() != area)
        return false;
    m_counts = counts;
    auto from = grid.begin();
    for (int x = r.Left; x < r.Right && area > 0; ++x, from += r.Height())
        std::copy(from, from + r.Height(),
                  m_points.begin() + static_cast<std::ptrdiff_t>(Index(x, 0)) + r.Top);
    return true;
}
