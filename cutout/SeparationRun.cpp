#include "cutout/SeparationRun.h"

#include "core/ParallelBands.h"
#include "cutout/GrowCut.h"
#include "cutout/MarkedRegion.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int kStepsPerSlice = 3;
constexpr int kSlicesPerRepaint = 8;
// Commits go to the painter every few slices: each hand-over wakes its thread, which costs more than a
// small slice's commits.
constexpr int kSlicesPerHand = 4;
constexpr auto kRepaintInterval = std::chrono::milliseconds(100);
// Between repaints pending input is still taken this often, so that Abort and the window answer at once.
constexpr auto kMessageInterval = std::chrono::milliseconds(40);
constexpr int kTileShift = 6;
// A conquest shows as the conqueror's label plus this: 7 grown object, 8 grown background.
constexpr std::uint8_t kGrownOffset = kLabelGrownObject - kLabelObject;
constexpr int kBoundaryGroupColumns = 512;
constexpr int kBoundaryBandColumns = 64;
constexpr int kBoundaryTileRows = 64;

// Which 64 x 64 tiles hold changed points: a growing front is a thin ring, and its bounding box would
// make every repaint redraw the whole inside.
class TChangedTiles
{
public:
    TChangedTiles(int width, int height)
        : m_width(width), m_height(height), m_columns(((width - 1) >> kTileShift) + 1),
          m_rows(((height - 1) >> kTileShift) + 1),
          m_tiles(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows), 0)
    {
    }
    void Mark(int x, int y)
    {
        m_tiles[static_cast<std::size_t>(y >> kTileShift) * static_cast<std::size_t>(m_columns) +
                static_cast<std::size_t>(x >> kTileShift)] = 1;
        m_any = true;
    }
    // Hands each run of changed tiles of a tile row to the host and forgets them.
    void Flush(ISeparationHost& host)
    {
        if (!m_any)
            return;
        for (int row = 0; row < m_rows; ++row) {
            std::uint8_t* tiles =
                &m_tiles[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns)];
            for (int column = 0; column < m_columns;) {
                if (!tiles[column]) {
                    ++column;
                    continue;
                }
                const int start = column;
                while (column < m_columns && tiles[column])
                    tiles[column++] = 0;
                host.Repaint({start << kTileShift, row << kTileShift, std::min(column << kTileShift, m_width),
                              std::min((row + 1) << kTileShift, m_height)});
            }
        }
        m_any = false;
    }

private:
    int m_width;
    int m_height;
    int m_columns;
    int m_rows;
    std::vector<std::uint8_t> m_tiles;
    bool m_any = false;
};

// Takes pending messages when the last time lies kMessageInterval back.
class TMessagePacer
{
public:
    explicit TMessagePacer(ISeparationHost& host) : m_host(host) {}
    void Poll()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last >= kMessageInterval)
            Processed(now);
    }
    bool Due(std::chrono::steady_clock::time_point now) const { return now - m_last >= kMessageInterval; }
    void Processed(std::chrono::steady_clock::time_point now)
    {
        m_host.ProcessMessages();
        m_last = now;
    }

private:
    ISeparationHost& m_host;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

// Shows GrowCut's commits (SetLabel and the changed tiles) on a helper thread while the automaton runs its
// next slice; the automaton never reads the region while it runs. Batches are applied whole and in the
// order they were handed over, so labels, counts and pixels end as if applied in place. Finish before the
// host or anyone else looks at the region.
class TCommitPainter
{
public:
    // A painter that does not apply only takes the commits.
    TCommitPainter(TMarkedRegion& region, const TGrowCut& growCut, TChangedTiles& shown, bool applies)
        : m_region(region), m_growCut(growCut), m_shown(shown), m_applies(applies)
    {
        if (!applies || UsableCores() <= 1)
            return;
        try {
            m_thread = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            // No thread to be had: every batch is applied in place.
        }
    }
    ~TCommitPainter()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    TCommitPainter(const TCommitPainter&) = delete;
    TCommitPainter& operator=(const TCommitPainter&) = delete;

    // Commits the automaton's active entries, appended to the batch being filled; only the positions are
    // left to the helper.
    void Commit(TGrowCut& growCut)
    {
        // Nobody looks at what changed: no list, whose fresh pages would cost more than the commits.
        if (!m_applies) {
            growCut.CommitAll();
            return;
        }
        m_filling.Reserve(m_filling.Count + growCut.ActiveCount());
        m_filling.Count += growCut.CommitAll(m_filling.Values.get() + m_filling.Count);
    }
    // Starts on the filled batch once the previous one is applied.
    void Hand()
    {
        // Also the way out for a painter that does not apply: it never fills a batch.
        if (m_filling.Count == 0)
            return;
        if (!m_thread.joinable()) {
            Apply(m_filling);
            m_filling.Count = 0;
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return !m_busy; });
        std::swap(m_working, m_filling);
        m_filling.Count = 0;
        m_busy = true;
        lock.unlock();
        m_wake.notify_one();
    }
    // Waits until every batch handed over is applied.
    void Finish()
    {
        if (!m_thread.joinable())
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return !m_busy; });
    }

private:
    // Grows only, keeping what it holds: fresh pages each slice would be zeroed anew.
    struct TBatch
    {
        std::unique_ptr<std::uint64_t[]> Values;
        std::size_t Capacity = 0;
        std::size_t Count = 0;
        void Reserve(std::size_t count)
        {
            if (count <= Capacity)
                return;
            Capacity = std::max(count, Capacity * 2);
            auto values = std::make_unique_for_overwrite<std::uint64_t[]>(Capacity);
            std::copy_n(Values.get(), Count, values.get());
            Values = std::move(values);
        }
    };

    void Apply(const TBatch& batch)
    {
        // The points follow GrowCut's front, not the memory: each one's record and pixel are asked for a
        // few points ahead.
        constexpr std::size_t kAhead = 8;
        TGrowCut::TEntry ahead[kAhead];
        const std::size_t count = batch.Count;
        for (std::size_t i = 0; i < std::min(count, kAhead); ++i)
            ahead[i] = m_growCut.Committed(batch.Values[i]);
        for (std::size_t i = 0; i < count; ++i) {
            const TGrowCut::TEntry point = ahead[i % kAhead];
            if (i + kAhead < count) {
                TGrowCut::TEntry& next = ahead[i % kAhead];
                next = m_growCut.Committed(batch.Values[i + kAhead]);
                m_region.Prefetch(next.X, next.Y);
            }
            m_region.SetLabel(point.X, point.Y, static_cast<std::uint8_t>(point.Label + kGrownOffset));
            m_shown.Mark(point.X, point.Y);
        }
    }
    void Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_busy || m_stop; });
            if (m_stop)
                return;
            lock.unlock();
            Apply(m_working);
            lock.lock();
            m_busy = false;
            m_done.notify_all();
        }
    }

    TMarkedRegion& m_region;
    const TGrowCut& m_growCut;
    TChangedTiles& m_shown;
    const bool m_applies;
    TBatch m_filling;
    TBatch m_working;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

void RelabelMarksToUnknown(TMarkedRegion& region, ISeparationHost& host)
{
    ForEachColumn(region, host, [&region](int x) {
        return region.RelabelColumnIf(x, kLabelBackground, kLabelObject, kLabelUnknown);
    });
}

// The grown points become boundary (on the line between object and background) or undecided again, and
// every point's stored label becomes its cell's, which spares the automaton a pass of its own. Columns go
// in groups, each split over the cores with the count changes kept per band; the host sees each group when
// it is done, so that no drawing overlaps the work. Without the commits in the region, a point grew where
// its cell's label differs from its own, and takes what the commits would have left.
void MarkBoundary(TMarkedRegion& region, TGrowCut& growCut, ISeparationHost& host, bool committed)
{
    const int width = region.Width();
    const int height = region.Height();
    for (int first = 0; first < width; first += kBoundaryGroupColumns) {
        const int end = std::min(width, first + kBoundaryGroupColumns);
        const int bands = (end - first + kBoundaryBandColumns - 1) / kBoundaryBandColumns;
        std::vector<TMarkedRegion::TCountChanges> changes(static_cast<std::size_t>(bands));
        std::vector<TQpRect> changed(static_cast<std::size_t>(bands), region.EmptyFieldRect());
        ParallelBands(bands, [&](int band) {
            TMarkedRegion::TCountChanges& counts = changes[static_cast<std::size_t>(band)];
            counts.fill(0);
            const int bandStart = first + band * kBoundaryBandColumns;
            const int bandEnd = std::min(end, bandStart + kBoundaryBandColumns);
            // Kept in registers: the changed rectangle as bounds of the changed points.
            int left = bandEnd;
            int right = bandStart;
            int top = height;
            int bottom = 0;
            // Tiles of the band: the points lie column by column, the pixels row by row.
            for (int tileTop = 0; tileTop < height; tileTop += kBoundaryTileRows) {
                const int tileBottom = std::min(height, tileTop + kBoundaryTileRows);
                const int rows = tileBottom - tileTop;
                for (int x = bandStart; x < bandEnd; ++x) {
                    std::uint8_t cells[kBoundaryTileRows];
                    bool boundary[kBoundaryTileRows];
                    growCut.LabelColumn(x, tileTop, rows, cells, boundary);
                    region.SetStoredColumn(x, tileTop, rows, cells);
                    const TPointRecord* points = &region.Point(x, tileTop);
                    bool any = false;
                    for (int i = 0; i < rows; ++i) {
                        const std::uint8_t own = points[i].Label;
                        const std::uint8_t cell = cells[i];
                        std::uint8_t label = own;
                        if (!committed && cell != own)
                            label = static_cast<std::uint8_t>(cell + kGrownOffset);
                        if (label == kLabelGrownObject || label == kLabelGrownBackground)
                            label = boundary[i] ? kLabelBoundary : kLabelUnmarked;
                        if (label == own)
                            continue;
                        const int y = tileTop + i;
                        region.SetLabelApart(x, y, label, counts);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y + 1);
                        any = true;
                    }
                    if (any) {
                        left = std::min(left, x);
                        right = std::max(right, x + 1);
                    }
                }
            }
            if (left < right)
                changed[static_cast<std::size_t>(band)] = {left, top, right, bottom};
        });
        for (int band = 0; band < bands; ++band) {
            region.ApplyCountChanges(changes[static_cast<std::size_t>(band)]);
            host.Repaint(changed[static_cast<std::size_t>(band)]);
        }
        host.ProcessMessages();
    }
    growCut.LeaveLabelsStored();
}

} // namespace

void ForEachColumn(TMarkedRegion& region, ISeparationHost& host, const std::function<TQpRect(int)>& column)
{
    const int width = region.Width();
    for (int x = 0; x < width; ++x) {
        host.Repaint(column(x));
        if (x % 16 == 0 || x == width - 1)
            host.ProcessMessages();
    }
}

void ApplySeparationDisplayModes(TMarkedRegion& region, TBackgroundEffect effect)
{
    region.SetMode(kLabelUnmarked, kModeNone);
    region.SetMode(kLabelObject, kModeHatchGreen);
    region.SetMode(kLabelBackground, kModeHatchRed);
    region.SetMode(kLabelUnknown, kModeHatchRedGreen);
    region.SetMode(kLabelResultObject, kModeNone);
    region.SetMode(kLabelResultBackground, static_cast<std::uint8_t>(effect));
    region.SetMode(kLabelBoundary, kModeThresholdNegative);
    region.SetMode(kLabelGrownObject, kModeHatchGreenBlue);
    region.SetMode(kLabelGrownBackground, kModeHatchRedBlue);
}

void SplitUnknownComponents(TMarkedRegion& region, ISeparationHost& host)
{
    TQpRect changed;
    if (!region.FillFirst(kLabelUnknown, kLabelBackground, &changed))
        return;
    host.Repaint(changed);
    if (!region.FillFirst(kLabelUnknown, kLabelObject, &changed))
        return;
    host.Repaint(changed);
    while (region.FillFirst(kLabelUnknown, kLabelBackground, &changed))
        host.Repaint(changed);
}

TSeparationResult RunSeparation(TMarkedRegion& region, TSeparationRegime regime, ISeparationHost& host)
{
    TSeparationResult result;
    TLabelSet free;
    for (const std::uint8_t label :
         {kLabelUnmarked, kLabelBoundary, kLabelGrownObject, kLabelGrownBackground})
        free.set(label);
    region.SetFreeLabels(free);
    result.Undecided = region.BoundsOfSet(free);

    // The split shows what it changed; nothing else has changed yet, so the whole image is not repainted.
    if (regime == TSeparationRegime::Edge)
        SplitUnknownComponents(region, host);
    host.ProcessMessages();

    if (!region.HasLabel(kLabelObject) || !region.HasLabel(kLabelBackground)) {
        result.Outcome = TSeparationOutcome::MissingMarks;
    } else {
        bool aborted = false;
        host.SegmentationStarting();
        {
            auto growCut = std::make_unique<TGrowCut>();
            TMessagePacer pacer(host);
            if (!growCut->Prepare(region, region.Bounds(), [&pacer] { pacer.Poll(); })) {
                if (regime == TSeparationRegime::Edge)
                    RelabelMarksToUnknown(region, host);
                result.Outcome = TSeparationOutcome::OutOfMemory;
                return result;
            }
            // Only the points changed since the last repaint are handed over, never the whole image.
            TChangedTiles shown(region.Width(), region.Height());
            // Asked once: the boundary pass must know what the painter did.
            const bool showsGrowth = host.ShowsGrowth();
            TCommitPainter painter(region, *growCut, shown, showsGrowth);
            auto timerStart = std::chrono::steady_clock::now();
            int slicesSinceRepaint = 0;
            int slicesSinceHand = 0;
            std::size_t active = 0;
            do {
                active = growCut->Run(kStepsPerSlice);
                painter.Commit(*growCut);
                ++result.Slices;
                ++slicesSinceRepaint;
                const auto now = std::chrono::steady_clock::now();
                if (now - timerStart >= kRepaintInterval || slicesSinceRepaint >= kSlicesPerRepaint) {
                    painter.Finish();
                    shown.Flush(host);
                    pacer.Processed(now);
                    timerStart = std::chrono::steady_clock::now();
                    slicesSinceRepaint = 0;
                } else if (pacer.Due(now)) {
                    painter.Finish();
                    pacer.Processed(now);
                }
                // Handed after the host's turn: the batch before it had its slices' time to be applied, so
                // the wait above is short, and this one is shown at a later repaint.
                if (++slicesSinceHand >= kSlicesPerHand) {
                    painter.Hand();
                    slicesSinceHand = 0;
                }
                aborted = host.AbortRequested();
            } while (active != 0 && !aborted);
            painter.Hand();
            painter.Finish();
            shown.Flush(host);

            if (!aborted)
                MarkBoundary(region, *growCut, host, showsGrowth);
        } // after an abort, freeing the automaton stores what it reached
        if (aborted) {
            // The split components lie partly outside the undecided area that an undo covers.
            if (regime == TSeparationRegime::Edge)
                RelabelMarksToUnknown(region, host);
            result.Outcome = TSeparationOutcome::Aborted;
            return result;
        }
        result.Outcome = TSeparationOutcome::Separated;
    }

    if (regime == TSeparationRegime::Edge)
        RelabelMarksToUnknown(region, host);
    host.ProcessMessages();
    return result;
}

bool ShowSeparationResult(TMarkedRegion& region, TBackgroundEffect effect, ISeparationHost& host)
{
    const bool marksAreResult = region.HasLabel(kLabelObject) && region.HasLabel(kLabelBackground) &&
                                !region.HasLabel(kLabelUnmarked);
    if (marksAreResult)
        for (int x = 0; x < region.Width(); ++x)
            for (int y = 0; y < region.Height(); ++y)
                region.SetStoredLabel(x, y, region.Label(x, y));
    if (!marksAreResult && !region.HasLabel(kLabelBoundary))
        return false;
    region.SetMode(kLabelResultBackground, static_cast<std::uint8_t>(effect));
    ForEachColumn(region, host, [&region](int x) { return region.ShowStoredColumn(x, kResultOffset); });
    return true;
}
