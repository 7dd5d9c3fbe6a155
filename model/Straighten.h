#pragma once
// Straightening the image document: the picture turned by an angle from a source copy, the document
// taking the turned size, and optionally cropped to the largest upright rectangle without white corners.
// The free rotation tool and velmora-cli share it.

#include "core/ProgressMeter.h"
#include "imaging/QpPixels.h"
#include "model/QpGraphicsImage.h"

#include <string>

struct TStraightenResult
{
    bool Done = false;
    // The largest upright rectangle inside the turned picture, in the turned image's coordinates; empty
    // when none is left.
    TQpRect AutoCropRect;
    // Why it failed.
    std::string Failure;
};

// Renders `source` (pfBGR24, not the image's own pixels) turned by theta with filter `filter` of the
// resampling table into the image, which takes the turned size (the original keeps its own). With
// `autoCrop` the kept rectangle is copied into new storage of its size; an empty rectangle means no crop.
TStraightenResult StraightenImage(TQpGraphicsImage& image, const TQpPixels& source, long double theta,
                                  int filter, bool autoCrop, IProgressMeter* meter = nullptr);
