#pragma once
// What one separation changed, kept by its undo step instead of copies of the whole rectangle: the
// points and pixels that differ before and after, with both values, and the stored labels, which a
// separation rewrites everywhere, run-length coded. A separation changes few points and pixels (the
// boundary it draws), so the step costs a comparison rather than copies into fresh pages.

#include "cutout/MarkedRegion.h"

#include <cstdint>
#include <functional>
#include <vector>

// The stored labels of one band of the image, run-length coded in the region's column order.
struct TStoredLabelBand
{
    struct TRun
    {
        std::uint32_t Count = 0;
        std::uint8_t Value = 0;
    };
    TQpRect Rect;
    std::vector<TRun> Runs;

    void Read(const TMarkedRegion& region);
    void Write(TMarkedRegion& region) const;
    // Appends one point's value, as Read does.
    void Add(std::uint8_t value)
    {
        if (!Runs.empty() && Runs.back().Value == value)
            ++Runs.back().Count;
        else
            Runs.push_back({1, value});
    }
};

class TSeparationChanges
{
public:
    // Compares the region's backup and `base` (the state before) with the region and `current` over
    // `rect`, and reads every stored label of the field as it is now. `keepAlive` runs between bands of
    // columns and rows.
    void Read(const TMarkedRegion& region, const TQpRect& rect, const TQpPixels& base,
              const TQpPixels* current, const std::function<void()>& keepAlive);

    // Puts the state before (or after) back into the region and `pixels`, which must show the other one.
    // A region that does not (its marks dropped since) gets its counts from its points.
    void Apply(TMarkedRegion& region, TQpPixels* pixels, bool after) const;
    // Writes the pixels of the state before (or after) where they differ into `base`; false, writing
    // nothing, when it does not have the geometry the step was read with.
    bool WritePixels(TQpPixels& base, bool after) const;

    const std::vector<TStoredLabelBand>& StoredAfter() const { return m_storedAfter; }
    std::size_t ChangedPoints() const { return m_pointsBefore.size(); }
    std::size_t ChangedPixels() const { return m_pixelBefore.size() / m_bytesPerPixel; }

    // A stretch of changed points down a column (X, first Y) or of changed pixels along a row.
    struct TRun
    {
        int X = 0;
        int Y = 0;
        std::uint32_t Length = 0;
    };

private:
    void ReadPoints(const TMarkedRegion& region, const std::function<void()>& keepAlive);
    void ReadPixels(const TQpPixels& base, const TQpPixels& current, const std::function<void()>& keepAlive);
    // The pixel values of one side into `pixels`, as far as they reach.
    void WriteRuns(TQpPixels& pixels, bool after) const;

    TQpRect m_rect;
    TQpRect m_pixelBounds;
    int m_bytesPerPixel = 3;
    TLabelCounts m_countsBefore{};
    TLabelCounts m_countsAfter{};
    std::vector<TRun> m_pointRuns;
    std::vector<TPointRecord> m_pointsBefore;
    std::vector<TPointRecord> m_pointsAfter;
    std::vector<TRun> m_pixelRuns;
    std::vector<std::uint8_t> m_pixelBefore;
    std::vector<std::uint8_t> m_pixelAfter;
    // The rectangle's stored labels before; after, the rectangle's and the four bands around it.
    TStoredLabelBand m_storedBefore;
    std::vector<TStoredLabelBand> m_storedAfter;
};
