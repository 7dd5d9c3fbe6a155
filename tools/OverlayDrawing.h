#pragma once
// What tools draw over the view's picture to show what an operation keeps, and the cursors over the
// handles of the rectangles they place.

#include "imaging/QpPixels.h"

#include <QPoint>

class QPainter;

// Darkens every channel c of the image's pixels outside `kept` (both in view coordinates) to
// c - (c * 92) div 256.
void DarkenOutside(TQpPixels& pixels, const TQpRect& image, const TQpRect& kept);

// The sizing cursor over handle `hitCode` of a placed rectangle (4 top middle, clockwise to 11 top left;
// 3 inside: the move cursor); false elsewhere.
bool HandleCursor(int hitCode, int& cursor);

// The placed rectangle `rect` (view pixels) as a dotted frame and, with `handlePoint`, its eight handles
// (codes 4 to 11) as inverted 9 x 9 squares with an inverted 7 x 7 square inside: visible on any picture.
void DrawPlacedRect(QPainter& painter, const TQpRect& rect, QPoint (*handlePoint)(const TQpRect&, int));
