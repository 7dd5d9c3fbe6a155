/*
 * Implements the whole-image adjustment passes. Each pass first checks both windows with
 * SameShape, then gives a per-row body to ForRowBands. ForRowBands splits the height into 64-row
 * bands, runs them serially or through ParallelBands, and steps the meter for finished rows. Tone
 * passes look each channel up in its table. Saturation builds at most three TSaturationLevels
 * tables, shared between channels with equal values, and SaturatePixel rewrites each pixel's
 * middle and smallest channels from them. PreviewReduction and ReduceForPreview size and
 * point-sample the preview copy.
 */
#include "imaging/Adjustment.h"

#include "core/ParallelBands.h"
#include "imaging/Resampler.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kBandRows = 64;

bool SameShape(const TQpPixels& source, const TQpPixels& dest)
{
    // Both windows must be 24-bit BGR with data and the same non-empty size. Their Left and Top
    // may differ, since each is addressed through its own PixelPtr.
    return source.Format == pfBGR24 && dest.Format == pfBGR24 && source.Data && dest.Data &&
           source.Width == dest.Width && source.Height == dest.Height && source.Width > 0 &&
           source.Height > 0;
}

// Runs rows(first, end) over the image in bands, the meter stepping once per finished row.
template <class Rows> void ForRowBands(int height, bool parallel, IProgressMeter* meter, const Rows& rows)
{
    // Ceiling division: a 130-row image gives 3 bands of 64, 64 and 2 rows.
    const int bands = (height + kBandRows - 1) / kBandRows;
    if (meter)
        meter->Start(height);
    int reported = 0;
    const auto progress = [&](int done) {
        // done counts finished bands. The meter is stepped up to min(done * 64, height) rows, and
        // since reported only grows, each row is stepped once. For a 130-row image, done = 3 steps
        // only rows 128 and 129.
        for (const int finished = std::min(done * kBandRows, height); meter && reported < finished;
             ++reported)
            meter->Step();
    };
    const auto band = [&](int index) {
        const int first = index * kBandRows;
        rows(first, std::min(first + kBandRows, height));
    };
    if (parallel) {
        ParallelBands(bands, band, progress);
        return;
    }
    for (int index = 0; index < bands; ++index) {
        band(index);
        progress(index + 1);
    }
}

void ToneRow(const std::uint8_t* s, std::uint8_t* d, int width, const TToneTables& t)
{
    for (int x = 0; x < width; ++x, s += 3, d += 3) {
        // All three lookups read the source before any write, so the same window can serve as both
        // source and destination.
        const std::uint8_t b = t.Blue[s[0]], g = t.Green[s[1]], r = t.Red[s[2]];
        d[0] = b;
        d[1] = g;
        d[2] = r;
    }
}

// The smallest channel's new level for every (max, min) of one slider value, computed once per pass so
// that each pixel is left with only its middle channel's division.
struct TSaturationLevels
{
    int Value = 0;
    std::vector<double> NewMin; // index max * 256 + min
    std::vector<std::uint8_t> NewMinByte;

    explicit TSaturationLevels(int value) : Value(value)
    {
        // With a value of 0 the tables stay empty; SaturatePixel returns before reading them in
        // that case.
        if (value == 0)
            return;
        NewMin.assign(256 * 256, 0.0);
        NewMinByte.assign(256 * 256, 0);
        // max starts at 1 and min stays below max, so nothing divides by zero. Slots with min >=
        // max stay 0 and are never read, because grey pixels return early.
        for (int max = 1; max < 256; ++max)
            for (int min = 0; min < max; ++min) {
                const double saturation = static_cast<double>(max - min) / max;
                // Example with max 200 and min 100 (saturation 0.5): +50 gives moved 1.0 and
                // newMin 0; +25 gives 0.75 and 50; -50 gives 0 and newMin 200.
                const double moved = value < 0 ? saturation + saturation * value / 50
                                               : saturation + value * (1 - saturation) / 50;
                const double newMin = (1 - moved) * max;
                NewMin[static_cast<std::size_t>(max * 256 + min)] = newMin;
                NewMinByte[static_cast<std::size_t>(max * 256 + min)] = ClampToByte(newMin);
            }
    }
};

// One pixel, blue-green-red; `levels` for the blue, green and red sliders.
void SaturatePixel(const std::uint8_t* s, std::uint8_t* d, const TSaturationLevels* const levels[3])
{
    const int c[3] = {s[0], s[1], s[2]};
    // An earlier channel counts as the larger on ties: blue before green before red.
    const auto larger = [&c](int a, int b) { return c[a] > c[b] || (c[a] == c[b] && a < b); };
    // Three compare-and-swaps order the indices by value using the tie rule. For (B, G, R) = (90,
    // 200, 90) this gives hi = green, mid = blue and lo = red.
    int hi = 0, mid = 1, lo = 2;
    if (larger(mid, hi))
        std::swap(hi, mid);
    if (larger(lo, mid))
        std::swap(mid, lo);
    if (larger(mid, hi))
        std::swap(hi, mid);
    const int max = c[hi], middle = c[mid], min = c[lo];
    // The table is picked by the largest channel, so the pixel follows that channel's slider.
    const TSaturationLevels& level = *levels[hi];
    // Copied first, so the largest channel, grey pixels and a zero value all pass through
    // unchanged.
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    if (max == min || level.Value == 0)
        return;
    const std::size_t slot = static_cast<std::size_t>(max * 256 + min);
    // The middle channel keeps its relative place between min and max. For example, 200/150/100
    // with newMin 50 gives (50 - 100) * 50 / 100 + 150 = 125.
    d[mid] = ClampToByte((level.NewMin[slot] - min) * (max - middle) / (max - min) + middle);
    d[lo] = level.NewMinByte[slot];
}

} // namespace

bool ApplyToneTables(const TQpPixels& source, TQpPixels& dest, const TToneTables& tables, bool parallel)
{
    if (!SameShape(source, dest))
        return false;
    // No meter is passed, so tone passes report no progress.
    ForRowBands(source.Height, parallel, nullptr, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            ToneRow(source.PixelPtr(source.Left, source.Top + y), dest.PixelPtr(dest.Left, dest.Top + y),
                    source.Width, tables);
    });
    return true;
}

bool ApplySaturation(const TQpPixels& source, TQpPixels& dest, const TChannelValues& values,
                     IProgressMeter* meter, bool parallel)
{
    if (!SameShape(source, dest))
        return false;
    const int bgr[3] = {std::clamp(values.Blue, kAdjustmentMin, kAdjustmentMax),
                        std::clamp(values.Green, kAdjustmentMin, kAdjustmentMax),
                        std::clamp(values.Red, kAdjustmentMin, kAdjustmentMax)};
    // One table per distinct value; "All" needs one.
    std::vector<std::unique_ptr<TSaturationLevels>> tables;
    const TSaturationLevels* levels[3] = {};
    for (int channel = 0; channel < 3; ++channel) {
        // A channel reuses the table of an earlier channel with the same value. Equal sliders
        // therefore build one pair of 65536-entry tables instead of three.
        for (int other = 0; other < channel && !levels[channel]; ++other)
            if (bgr[other] == bgr[channel])
                levels[channel] = levels[other];
        if (!levels[channel]) {
            tables.push_back(std::make_unique<TSaturationLevels>(bgr[channel]));
            levels[channel] = tables.back().get();
        }
    }
    ForRowBands(source.Height, parallel, meter, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::uint8_t* s = source.PixelPtr(source.Left, source.Top + y);
            std::uint8_t* d = dest.PixelPtr(dest.Left, dest.Top + y);
            for (int x = 0; x < source.Width; ++x, s += 3, d += 3)
                SaturatePixel(s, d, levels);
        }
    });
    return true;
}

bool ApplyAdjustment(TAdjustmentType type, const TChannelValues& values, const TChannelMeans& means,
                     const TQpPixels& source, TQpPixels& dest, IProgressMeter* meter)
{
    if (type == TAdjustmentType::Saturation)
        return ApplySaturation(source, dest, values, meter);
    // Every type other than Saturation goes through tone tables, which ignore the meter.
    return ApplyToneTables(source, dest, AdjustmentTables(type, values, means));
}

int PreviewReduction(int width, int height, int& reducedWidth, int& reducedHeight)
{
    reducedWidth = std::max(width, 1);
    reducedHeight = std::max(height, 1);
    const double pixels = static_cast<double>(reducedWidth) * static_cast<double>(reducedHeight);
    // Example: 4000 x 3000 is 12,000,000 pixels; sqrt(11.44) * 100 rounds to 338, giving 1183 x
    // 888. A 1024 x 1024 image gives exactly 100, so it is not reduced.
    const int percent = static_cast<int>(std::nearbyint(std::sqrt(pixels / 1048576.0) * 100));
    if (percent <= 100)
        return percent;
    reducedWidth = std::max(1, static_cast<int>(std::nearbyint(reducedWidth * 100.0 / percent)));
    reducedHeight = std::max(1, static_cast<int>(std::nearbyint(reducedHeight * 100.0 / percent)));
    return percent;
}

bool ReduceForPreview(const TQpPixels& source, int reducedWidth, int reducedHeight, TQpPixelBuffer& dest)
{
    if (source.Format != pfBGR24 || source.Width < 1 || source.Height < 1 || reducedWidth < 1 ||
        reducedHeight < 1 || !dest.SetFormatAndBounds(pfBGR24, {0, 0, reducedWidth, reducedHeight}))
        return false;
    const TQuickDraftResampler pointSampled;
    const TQpRect all{0, 0, reducedWidth, reducedHeight};
    // Success means the resampler reports having written the whole destination rectangle.
    return Resample(dest, all, all, pointSampled, source.GetBounds(), source) == all;
}
