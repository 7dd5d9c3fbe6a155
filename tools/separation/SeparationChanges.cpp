#include "tools/separation/SeparationChanges.h"

#include <algorithm>
#include <cstring>

namespace {

// About 5 MB of points a band: a few milliseconds of comparing between two chances to keep alive.
constexpr std::size_t kBandPoints = std::size_t{1} << 20;

std::uint64_t Load64(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

bool SameColor(const TPointRecord& a, const TPointRecord& b)
{
    return a.Blue == b.Blue && a.Green == b.Green && a.Red == b.Red;
}

} // namespace

void TStoredLabelBand::Read(const TMarkedRegion& region)
{
    Runs.clear();
    if (!Contains(region.Bounds(), Rect))
        return;
    for (int x = Rect.Left; x < Rect.Right; ++x)
        for (int y = Rect.Top; y < Rect.Bottom; ++y)
            Add(region.StoredLabel(x, y));
}

void TStoredLabelBand::Write(TMarkedRegion& region) const
{
    if (!Contains(region.Bounds(), Rect))
        return;
    auto run = Runs.begin();
    std::uint32_t left = run != Runs.end() ? run->Count : 0;
    for (int x = Rect.Left; x < Rect.Right; ++x)
        for (int y = Rect.Top; y < Rect.Bottom; ++y) {
            while (left == 0 && run != Runs.end() && ++run != Runs.end())
                left = run->Count;
            if (run == Runs.end())
                return;
            region.SetStoredLabel(x, y, run->Value);
            --left;
        }
}

void TSeparationChanges::Read(const TMarkedRegion& region, const TQpRect& rect, const TQpPixels& base,
                              const TQpPixels* current, const std::function<void()>& keepAlive)
{
    m_rect = IntersectRect(rect, region.Bounds());
    m_countsAfter = region.Counts();
    ReadPoints(region, keepAlive);
    if (current)
        ReadPixels(base, *current, keepAlive);

    // A separation wrote a stored label into every point; outside the rectangle only these bands keep
    // them, exactly, since a band can hold object and background alike.
    const int width = region.Width();
    const int height = region.Height();
    const TQpRect bands[] = {{0, 0, m_rect.Left, m_rect.Bottom},
                             {m_rect.Left, 0, width, m_rect.Top},
                             {m_rect.Right, m_rect.Top, width, height},
                             {0, m_rect.Bottom, m_rect.Right, height}};
    for (const TQpRect& band : bands) {
        if (band.IsEmpty())
            continue;
        TStoredLabelBand record;
        record.Rect = band;
        record.Read(region);
        m_storedAfter.push_back(std::move(record));
    }
}

void TSeparationChanges::ReadPoints(const TMarkedRegion& region, const std::function<void()>& keepAlive)
{
    TStoredLabelBand inside;
    inside.Rect = m_rect;
    m_storedBefore.Rect = m_rect;
    TPointGrid before;
    if (m_rect.IsEmpty()) {
        region.CopyBackup(m_countsBefore, m_rect, before);
        return;
    }
    const int height = m_rect.Height();
    const int columns =
        static_cast<int>(std::max<std::size_t>(1, kBandPoints / static_cast<std::size_t>(height)));
    for (int left = m_rect.Left; left < m_rect.Right; left += columns) {
        if (left > m_rect.Left && keepAlive)
            keepAlive();
        const TQpRect band{left, m_rect.Top, std::min(left + columns, m_rect.Right), m_rect.Bottom};
        region.CopyBackup(m_countsBefore, band, before);
        const TPointRecord* was = before.data();
        for (int x = band.Left; x < band.Right; ++x, was += height) {
            const TPointRecord* now = &region.Point(x, m_rect.Top);
            for (int i = 0; i < height; ++i) {
                const TPointRecord& a = was[i];
                const TPointRecord& b = now[i];
                m_storedBefore.Add(a.StoredLabel);
                inside.Add(b.StoredLabel);
                // The colour of a point without overlay is never read: it is not a change.
                if (a.Label == b.Label && (region.Mode(a.Label) == kModeNone || SameColor(a, b)))
                    continue;
                const int y = m_rect.Top + i;
                if (!m_pointRuns.empty() && m_pointRuns.back().X == x &&
                    m_pointRuns.back().Y + static_cast<int>(m_pointRuns.back().Length) == y)
                    ++m_pointRuns.back().Length;
                else
                    m_pointRuns.push_back({x, y, 1});
                m_pointsBefore.push_back(a);
                m_pointsAfter.push_back(b);
            }
        }
    }
    m_storedAfter.push_back(std::move(inside));
}

void TSeparationChanges::ReadPixels(const TQpPixels& base, const TQpPixels& current,
                                    const std::function<void()>& keepAlive)
{
    m_pixelBounds = current.GetBounds();
    m_bytesPerPixel = current.BytesPerPixel;
    if (base.BytesPerPixel != current.BytesPerPixel || base.Format != current.Format || m_bytesPerPixel <= 0)
        return;
    const TQpRect area = IntersectRect(IntersectRect(m_rect, m_pixelBounds), base.GetBounds());
    if (area.IsEmpty())
        return;
    const auto bpp = static_cast<std::size_t>(m_bytesPerPixel);
    const std::size_t bytes = static_cast<std::size_t>(area.Width()) * bpp;
    const int rows =
        static_cast<int>(std::max<std::size_t>(1, kBandPoints / static_cast<std::size_t>(area.Width())));
    for (int y = area.Top; y < area.Bottom; ++y) {
        if (y > area.Top && (y - area.Top) % rows == 0 && keepAlive)
            keepAlive();
        const std::uint8_t* was = base.PixelPtr(area.Left, y);
        const std::uint8_t* now = current.PixelPtr(area.Left, y);
        std::size_t i = 0;
        while (i < bytes) {
            while (i + 8 <= bytes && Load64(was + i) == Load64(now + i))
                i += 8;
            if (i >= bytes)
                break;
            // The pixels that share the differing word.
            const std::size_t end = std::min(bytes, i + 8);
            std::size_t p = i / bpp;
            for (; p * bpp < end; ++p) {
                const std::size_t at = p * bpp;
                if (std::memcmp(was + at, now + at, bpp) == 0)
                    continue;
                const int x = area.Left + static_cast<int>(p);
                if (!m_pixelRuns.empty() && m_pixelRuns.back().Y == y &&
                    m_pixelRuns.back().X + static_cast<int>(m_pixelRuns.back().Length) == x)
                    ++m_pixelRuns.back().Length;
                else
                    m_pixelRuns.push_back({x, y, 1});
                m_pixelBefore.insert(m_pixelBefore.end(), was + at, was + at + bpp);
                m_pixelAfter.insert(m_pixelAfter.end(), now + at, now + at + bpp);
            }
            i = p * bpp;
        }
    }
}

void TSeparationChanges::WriteRuns(TQpPixels& pixels, bool after) const
{
    if (pixels.BytesPerPixel != m_bytesPerPixel)
        return;
    const auto bpp = static_cast<std::size_t>(m_bytesPerPixel);
    const TQpRect bounds = pixels.GetBounds();
    const std::uint8_t* value = after ? m_pixelAfter.data() : m_pixelBefore.data();
    for (const TRun& run : m_pixelRuns) {
        const TQpRect rect =
            IntersectRect({run.X, run.Y, run.X + static_cast<int>(run.Length), run.Y + 1}, bounds);
        if (!rect.IsEmpty())
            std::memcpy(pixels.PixelPtr(rect.Left, run.Y),
                        value + static_cast<std::size_t>(rect.Left - run.X) * bpp,
                        static_cast<std::size_t>(rect.Width()) * bpp);
        value += run.Length * bpp;
    }
}

bool TSeparationChanges::WritePixels(TQpPixels& pixels, bool after) const
{
    if (pixels.BytesPerPixel != m_bytesPerPixel || pixels.GetBounds() != m_pixelBounds)
        return false;
    WriteRuns(pixels, after);
    return true;
}

void TSeparationChanges::Apply(TMarkedRegion& region, TQpPixels* pixels, bool after) const
{
    const TLabelCounts& from = after ? m_countsBefore : m_countsAfter;
    const bool consistent = region.Counts() == from;
    if (pixels)
        WriteRuns(*pixels, after);

    const std::vector<TPointRecord>& values = after ? m_pointsAfter : m_pointsBefore;
    auto value = values.begin();
    TPointGrid grid;
    for (const TRun& run : m_pointRuns) {
        const TQpRect rect{run.X, run.Y, run.X + 1, run.Y + static_cast<int>(run.Length)};
        if (Contains(region.Bounds(), rect)) {
            grid.assign(value, value + run.Length);
            region.Restore(region.Counts(), rect, grid);
        }
        value += run.Length;
    }
    if (after)
        for (const TStoredLabelBand& band : m_storedAfter)
            band.Write(region);
    else
        m_storedBefore.Write(region);

    TLabelCounts counts = after ? m_countsAfter : m_countsBefore;
    if (!consistent) {
        // The marks were dropped or replaced since the step: the points are all there is to go by.
        counts.fill(0);
        for (int x = 0; x < region.Width(); ++x)
            for (int y = 0; y < region.Height(); ++y)
                ++counts[region.Label(x, y)];
    }
    region.Restore(counts, {}, {});
}
