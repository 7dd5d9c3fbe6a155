/*
 * Records what one separation changed so that its undo step can replay either side. Read compares
 * the region's backed-up points with its current points, column by column, and the undo base's
 * pixels with the current pixels, row by row. Both comparisons run in bands on every core, with
 * keepAlive between batches. Changed points and pixels become runs, with their before and after
 * values kept in the same order. The stored labels are run-length coded for the rectangle (before
 * and after) and for the four strips around it (after). Apply and WritePixels walk those runs and
 * values in step, so Read must come first.
 */
#include "tools/separation/SeparationChanges.h"

#include "core/ParallelBands.h"

#include <algorithm>
#include <cstring>

namespace {

// About 1.3 MB of points a band: the comparison takes a few milliseconds of them between two chances to
// keep alive.
constexpr std::size_t kBandPoints = std::size_t{1} << 18;

// memcpy reads the 8 bytes at any alignment; the value only feeds equality tests, so byte order
// does not matter.
std::uint64_t Load64(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// What one band of columns or rows found, joined in band order afterwards.
struct TBandChanges
{
    std::vector<TSeparationChanges::TRun> Runs;
    std::vector<TPointRecord> PointsBefore;
    std::vector<TPointRecord> PointsAfter;
    std::vector<std::uint8_t> PixelsBefore;
    std::vector<std::uint8_t> PixelsAfter;
    std::vector<TStoredLabelBand::TRun> StoredBefore;
    std::vector<TStoredLabelBand::TRun> StoredAfter;
    TLabelCounts Counts{};
};

// The stored labels of `count` points, run-length coded onto `runs`.
void AddStoredLabels(std::vector<TStoredLabelBand::TRun>& runs, const TPointRecord* points, int count)
{
    // Finds the stretch of equal values, then extends the last run when it has the same value, so
    // runs carry on across columns. Example: runs ending {3, value 1} plus labels 1,1,2 become
    // {5,1},{1,2}.
    for (int i = 0; i < count;) {
        const std::uint8_t value = points[i].StoredLabel;
        int end = i + 1;
        while (end < count && points[end].StoredLabel == value)
            ++end;
        if (!runs.empty() && runs.back().Value == value)
            runs.back().Count += static_cast<std::uint32_t>(end - i);
        else
            runs.push_back({static_cast<std::uint32_t>(end - i), value});
        i = end;
    }
}

// Colour and label of a point as one word.
std::uint32_t ColorAndLabel(const TPointRecord& point)
{
    // Only the record's first four bytes take part in the comparison; any further bytes of
    // TPointRecord are never compared.
    std::uint32_t word = 0;
    std::memcpy(&word, &point, sizeof word);
    return word;
}

// A point directly after the last run, on the same row (alongRow) or column, lengthens it; any
// other point starts a run of 1. Example: last {X=5,Y=10,Length=3} down a column, point (5,13)
// gives next 13, so Length becomes 4; point (6,10) starts a new run.
void AddRun(std::vector<TSeparationChanges::TRun>& runs, bool alongRow, int x, int y)
{
    if (!runs.empty()) {
        TSeparationChanges::TRun& last = runs.back();
        const int next = (alongRow ? last.X : last.Y) + static_cast<int>(last.Length);
        if (alongRow ? (last.Y == y && next == x) : (last.X == x && next == y)) {
            ++last.Length;
            return;
        }
    }
    runs.push_back({x, y, 1});
}

template <class T> void Append(std::vector<T>& to, const std::vector<T>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// Runs work(band) for every band on every core, a few bands at a time, with `keepAlive` between them
// while no other thread is at work, so that nothing the window does meets a reading thread.
void ForBands(int bands, const std::function<void(int)>& work, const std::function<void()>& keepAlive)
{
    // Example: 20 bands run as 0–7, 8–15 and 16–19, with keepAlive called twice, each time after a
    // batch has finished.
    constexpr int kBandsAtOnce = 8;
    for (int first = 0; first < bands; first += kBandsAtOnce) {
        if (first > 0 && keepAlive)
            keepAlive();
        ParallelBands(std::min(kBandsAtOnce, bands - first), [&](int band) { work(first + band); });
    }
}

// Bands of `stretches` stretches of `length` each, about kBandPoints points a band.
int BandCount(int stretches, int length, int& perBand)
{
    // perBand is at least 1, and the count rounds up. Example: length 1000 gives 262 stretches a
    // band, so 1000 stretches make 4 bands, the last holding 214.
    perBand = static_cast<int>(std::max<std::size_t>(1, kBandPoints / static_cast<std::size_t>(length)));
    return (stretches + perBand - 1) / perBand;
}

} // namespace

void TStoredLabelBand::Read(const TMarkedRegion& region)
{
    // Runs are cleared first, so a band not wholly inside the region stays empty. Points go x
    // outer, y inner, the order Write consumes them in.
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
    // left is what remains of the current run. Runs with a count of 0 are skipped. When the runs
    // end early, the remaining points keep their stored labels.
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
    // The region already shows the state after, so its counts now are the after counts.
    m_rect = IntersectRect(rect, region.Bounds());
    m_countsAfter = region.Counts();
    ReadPoints(region, keepAlive);
    if (current)
        ReadPixels(base, *current, keepAlive);

    // A separation wrote a stored label into every point; outside the rectangle only these bands keep
    // them, exactly, since a band can hold object and background alike.
    const int width = region.Width();
    const int height = region.Height();
    // These four strips tile the field around m_rect without overlap. Example: field 100×80 and
    // rect x 10–40, y 20–50 give 0–10×0–50, 10–100×0–20, 40–100×20–80 and 0–40×50–80.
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
    // With an empty rectangle, CopyBackup still supplies m_countsBefore, and the inside band goes
    // in with no runs.
    m_storedBefore.Rect = m_rect;
    TStoredLabelBand inside;
    inside.Rect = m_rect;
    if (m_rect.IsEmpty()) {
        TPointGrid none;
        region.CopyBackup(m_countsBefore, m_rect, none);
        m_storedAfter.push_back(std::move(inside));
        return;
    }
    const int height = m_rect.Height();
    int columns = 0;
    // Each band takes `columns` whole columns; min below trims the last band to m_rect.Right.
    const int bands = BandCount(m_rect.Width(), height, columns);
    std::vector<TBandChanges> found(static_cast<std::size_t>(bands));
    // Each band compares its columns of the backup with the points as they are now.
    ForBands(
        bands,
        [&](int band) {
            TBandChanges& changes = found[static_cast<std::size_t>(band)];
            const int left = m_rect.Left + band * columns;
            const TQpRect rect{left, m_rect.Top, std::min(left + columns, m_rect.Right), m_rect.Bottom};
            TPointGrid before;
            region.CopyBackup(changes.Counts, rect, before);
            const TPointRecord* was = before.data();
            // The backup grid holds `height` points per column, and now[i] is read the same way,
            // down the column from m_rect.Top.
            for (int x = rect.Left; x < rect.Right; ++x, was += height) {
                const TPointRecord* now = &region.Point(x, m_rect.Top);
                AddStoredLabels(changes.StoredBefore, was, height);
                AddStoredLabels(changes.StoredAfter, now, height);
                for (int i = 0; i < height; ++i) {
                    if (ColorAndLabel(was[i]) == ColorAndLabel(now[i]))
                        continue;
                    // The colour of a point without overlay is never read: it is not a change.
                    if (was[i].Label == now[i].Label && region.Mode(was[i].Label) == kModeNone)
                        continue;
                    // Runs and both value lists grow in the same order; Apply pairs the k-th value
                    // with the k-th point of the runs.
                    AddRun(changes.Runs, false, x, m_rect.Top + i);
                    changes.PointsBefore.push_back(was[i]);
                    changes.PointsAfter.push_back(now[i]);
                }
            }
        },
        keepAlive);
    // m_rect is not empty here, so there is at least one band and front() exists.
    m_countsBefore = found.front().Counts;
    for (const TBandChanges& changes : found) {
        Append(m_pointRuns, changes.Runs);
        Append(m_pointsBefore, changes.PointsBefore);
        Append(m_pointsAfter, changes.PointsAfter);
        // Bands join left to right, keeping the column order Write expects. Runs with equal values
        // can meet at a band edge, which Write handles like any two runs.
        Append(m_storedBefore.Runs, changes.StoredBefore);
        Append(inside.Runs, changes.StoredAfter);
    }
    m_storedAfter.push_back(std::move(inside));
}

void TSeparationChanges::ReadPixels(const TQpPixels& base, const TQpPixels& current,
                                    const std::function<void()>& keepAlive)
{
    // Bounds and size are kept even when no comparison follows, so WritePixels can later refuse
    // mismatching pixels.
    m_pixelBounds = current.GetBounds();
    m_bytesPerPixel = current.BytesPerPixel;
    if (base.BytesPerPixel != current.BytesPerPixel || base.Format != current.Format || m_bytesPerPixel <= 0)
        return;
    const TQpRect area = IntersectRect(IntersectRect(m_rect, m_pixelBounds), base.GetBounds());
    if (area.IsEmpty())
        return;
    const auto bpp = static_cast<std::size_t>(m_bytesPerPixel);
    const std::size_t bytes = static_cast<std::size_t>(area.Width()) * bpp;
    int rows = 0;
    const int bands = BandCount(area.Height(), area.Width(), rows);
    std::vector<TBandChanges> found(static_cast<std::size_t>(bands));
    ForBands(
        bands,
        [&](int band) {
            TBandChanges& changes = found[static_cast<std::size_t>(band)];
            const int top = area.Top + band * rows;
            for (int y = top; y < std::min(top + rows, area.Bottom); ++y) {
                const std::uint8_t* was = base.PixelPtr(area.Left, y);
                const std::uint8_t* now = current.PixelPtr(area.Left, y);
                std::size_t i = 0;
                while (i < bytes) {
                    // Skips 8 equal bytes at a time. Fewer than 8 remaining bytes stop the skip
                    // and go straight to the pixel check, with end = bytes.
                    while (i + 8 <= bytes && Load64(was + i) == Load64(now + i))
                        i += 8;
                    if (i >= bytes)
                        break;
                    // The pixels that share the differing word.
                    const std::size_t end = std::min(bytes, i + 8);
                    // Starts at the pixel holding byte i. Example: bpp 3 and a differing word at
                    // i=8 give end 16; pixels 2–5 are compared whole, and the scan resumes at byte
                    // 18.
                    std::size_t p = i / bpp;
                    for (; p * bpp < end; ++p) {
                        const std::size_t at = p * bpp;
                        if (std::memcmp(was + at, now + at, bpp) == 0)
                            continue;
                        AddRun(changes.Runs, true, area.Left + static_cast<int>(p), y);
                        changes.PixelsBefore.insert(changes.PixelsBefore.end(), was + at, was + at + bpp);
                        changes.PixelsAfter.insert(changes.PixelsAfter.end(), now + at, now + at + bpp);
                    }
                    // p*bpp is at least end, so the scan always moves on, and it resumes at a
                    // pixel boundary.
                    i = p * bpp;
                }
            }
        },
        keepAlive);
    for (const TBandChanges& changes : found) {
        Append(m_pixelRuns, changes.Runs);
        Append(m_pixelBefore, changes.PixelsBefore);
        Append(m_pixelAfter, changes.PixelsAfter);
    }
}

void TSeparationChanges::WriteRuns(TQpPixels& pixels, bool after) const
{
    if (pixels.BytesPerPixel != m_bytesPerPixel)
        return;
    const auto bpp = static_cast<std::size_t>(m_bytesPerPixel);
    const TQpRect bounds = pixels.GetBounds();
    // value moves by each run's full length even when the run is clipped, so later runs still find
    // their own bytes. Example: X=10, length 5, bounds ending at 12 writes two pixels from offset
    // 0, then moves 5 pixels on.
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
    // Unlike WriteRuns, the bounds must match exactly, not only the pixel size.
    if (pixels.BytesPerPixel != m_bytesPerPixel || pixels.GetBounds() != m_pixelBounds)
        return false;
    WriteRuns(pixels, after);
    return true;
}

void TSeparationChanges::Apply(TMarkedRegion& region, TQpPixels* pixels, bool after) const
{
    // from holds the counts of the state the region should show now. It is compared before any
    // write changes the counts.
    const TLabelCounts& from = after ? m_countsBefore : m_countsAfter;
    const bool consistent = region.Counts() == from;
    if (pixels)
        WriteRuns(*pixels, after);

    const std::vector<TPointRecord>& values = after ? m_pointsAfter : m_pointsBefore;
    auto value = values.begin();
    TPointGrid grid;
    for (const TRun& run : m_pointRuns) {
        // Point runs lie down a column. A run not wholly inside the region is skipped, but its
        // values are still stepped over.
        const TQpRect rect{run.X, run.Y, run.X + 1, run.Y + static_cast<int>(run.Length)};
        if (Contains(region.Bounds(), rect)) {
            grid.assign(value, value + run.Length);
            region.Restore(region.Counts(), rect, grid);
        }
        value += run.Length;
    }
    // Redo writes the rectangle and the four strips; undo writes only the rectangle's stored
    // labels.
    if (after)
        for (const TStoredLabelBand& band : m_storedAfter)
            band.Write(region);
    else
        m_storedBefore.Write(region);

    TLabelCounts counts = after ? m_countsAfter : m_countsBefore;
    if (!consistent) {
        // The marks were dropped or replaced since the step: the points are all there is to go by.
        counts.fill(0);
        // Every point is counted by its label, over the whole region.
        for (int x = 0; x < region.Width(); ++x)
            for (int y = 0; y < region.Height(); ++y)
                ++counts[region.Label(x, y)];
    }
    // The counts go in last, after every point has been written, with an empty rectangle and no
    // points.
    region.Restore(counts, {}, {});
}
