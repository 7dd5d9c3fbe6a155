#pragma once
// What tools draw over the view's picture to show what an operation keeps.

#include "imaging/QpPixels.h"

// Darkens every channel c of the image's pixels outside `kept` (both in view coordinates) to
// c - (c * 92) div 256.
void DarkenOutside(TQpPixels& pixels, const TQpRect& image, const TQpRect& kept);
