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

// The placement as a view at another scale shows it: view pixel (vx, vy) shows image point
// (ImageX + vx * ScaleX, ImageY + vy * ScaleY).
struct TPasteViewMapping
{
    double ImageX = 0.0;
    double ImageY = 0.0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
};

// The drag preview at view resolution: every pixel of `viewArea` (clipped to the view's pixels) whose
// image point rounds into the placement takes the object's nearest sample there. The cost follows the
// view's pixels, not the photo's. Returns the rectangle written.
TQpRect RenderPastedPreview(TQpPixels& view, const TQpRect& viewArea, const TPasteViewMapping& mapping,
                            const TBGRWithAlpha& object, const TQpRect& placement, int rotation);
