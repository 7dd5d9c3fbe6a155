#pragma once
// Draws a stored object into an image: the object stretched over a placement rectangle, turned about
// its centre by the rotation and mirrored by its flip flags, blended through its alpha over the pixels
// already there. The paste tool's preview (quality 0) and commit, and velmora-cli paste, draw with it.

#include "imaging/BGRWithAlpha.h"
#include "imaging/QpPixels.h"

// The angle the mapping turns by: one flip mirrors the turning direction.
int PasteAngle(int rotation, bool flipX, bool flipY);

// Draws the object (its own flip flags applied) into `pixels` over the part of `placement` that lies
// inside both the pixels and `clip`; quality 0 nearest with alpha >= 128 opaque, 1 ... 6 the radial
// filters of TBGRWithAlpha::Sample. Rows are shared between threads for large areas with the same
// result as one thread. Returns the rectangle written (empty for nothing).
TQpRect RenderPastedObject(TQpPixels& pixels, const TBGRWithAlpha& object, const TQpRect& placement,
                           int rotation, int quality, const TQpRect& clip);
