/*
 * Sizes the image to the turned bounds, renders the source turned into its pixels and, when asked,
 * keeps only the largest upright rectangle without uncovered pixels. SetImageSize with
 * includeOriginal false gives the original its own copy, so it keeps its pixels and size. It also
 * replaces the current storage, which is why the source must be a separate copy.
 */
#include "model/Straighten.h"

#include "imaging/FreeRotation.h"

#include <cstdint>
#include <vector>

TStraightenResult StraightenImage(TQpGraphicsImage& image, const TQpPixels& source, long double theta,
                                  int filter, bool autoCrop, IProgressMeter* meter)
{
    TStraightenResult result;
    const TQpRect bounds = source.GetBounds();
    int width = 0;
    int height = 0;
    RotatedSize(bounds.Width(), bounds.Height(), theta, width, height);
    if (!image.SetImageSize(width, height, false)) {
        result.Failure = image.SizeRefusal().empty()
                             ? "not enough memory for the turned image of " + std::to_string(width) + " x " +
                                   std::to_string(height)
                             : image.SizeRefusal();
        return result;
    }
    std::vector<std::uint8_t> uncovered;
    if (!RenderRotationInto(source, theta, filter, *image.CurrentPixels(), uncovered, meter)) {
        result.Failure = "not enough memory to render the turned image";
        return result;
    }
    result.AutoCropRect = AutoCropRect(uncovered, width, height);
    // Freed before the kept pixels are allocated, so the two never take memory at the same time.
    uncovered = {};
    const TQpRect kept = result.AutoCropRect;
    if (autoCrop && !kept.IsEmpty() && kept != TQpRect{0, 0, width, height}) {
        // Only the size changing would leave the new storage black: the kept pixels move over.
        TQpPixelBuffer keptPixels;
        if (!keptPixels.SetFormatAndBounds(pfBGR24, {0, 0, kept.Width(), kept.Height()})) {
            result.Failure = "not enough memory to crop the turned image";
            return result;
        }
        keptPixels.CopyRect(0, 0, kept, *image.CurrentPixels());
        if (!image.SetImageSize(kept.Width(), kept.Height(), false)) {
            result.Failure = "not enough memory to crop the turned image";
            return result;
        }
        image.CurrentPixels()->CopyFrom(keptPixels);
        // The second SetImageSize reset the base over storage that the kept pixels filled only
        // afterwards, so it is reset again.
        image.ResetUndoBase();
    }
    result.Done = true;
    return result;
}
