#pragma once
// The adjustment tool's passes over a whole image: the tone tables applied to every pixel, or the
// saturation change per pixel; each pass recomputes the destination from the untouched source, in row
// bands on the machine's cores with the same result whatever the number of threads. Also the size of
// the reduced copy a large image is previewed on.

#include "core/ProgressMeter.h"
#include "imaging/AdjustmentTables.h"
#include "imaging/QpPixels.h"

// dest = (red[R], green[G], blue[B]) of every source pixel. Both windows pfBGR24 of the same size (they
// may be the same window); false, and nothing written, otherwise.
bool ApplyToneTables(const TQpPixels& source, TQpPixels& dest, const TToneTables& tables,
                     bool parallel = true);

// Moves each pixel's saturation by the slider value of its largest channel (ties go to blue, then
// green), keeping the order of the channels: +50 drives the smallest to 0, -50 makes the pixel grey at
// its largest. Values are clamped to -50..50. The meter steps once per row.
bool ApplySaturation(const TQpPixels& source, TQpPixels& dest, const TChannelValues& values,
                     IProgressMeter* meter = nullptr, bool parallel = true);

// The pass of `type`: tables for brightness, contrast (about `means`) and gamma, else saturation.
bool ApplyAdjustment(TAdjustmentType type, const TChannelValues& values, const TChannelMeans& means,
                     const TQpPixels& source, TQpPixels& dest, IProgressMeter* meter = nullptr);

// The preview's reduction in percent, round(sqrt(width * height / 2^20) * 100), and the reduced size
// round(side * 100 / percent) (at least 1); a percent of 100 or less means no reduction and the sizes
// stay as they are.
int PreviewReduction(int width, int height, int& reducedWidth, int& reducedHeight);

// The point-sampled copy of a pfBGR24 window at the reduced size; false when memory is short.
bool ReduceForPreview(const TQpPixels& source, int reducedWidth, int reducedHeight, TQpPixelBuffer& dest);
