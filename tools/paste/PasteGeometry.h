#pragma once
// The paste tool's placement rules without a window: handle points and hit codes, the drag of a
// handle or the body, the fit to the object's aspect from an anchor corner, the flips a drag gives, and
// the file name an export suggests.

#include "core/QpMapMode.h"
#include "imaging/QpPixels.h"

#include <QPoint>
#include <QString>

// Handle 4 top-middle ... 11 top-left; the right and bottom handles sit on the last pixel.
QPoint PasteHandlePoint(const TQpRect& rect, int code);
// The first handle whose 9 x 9 square holds the point, else 3 inside the rectangle, else 0.
int PasteHitCode(const TQpRect& rect, QPoint point);
// The start rectangle's edges moved by (dx, dy) as the handle or the body (3) moves them, normalised.
TQpRect DragPlacement(const TQpRect& start, int code, int dx, int dy);
// The placement shrunk to the object's aspect, each new side rounded to nearest; the anchor's corner
// stays. Unchanged when a side of either is 0.
TQpRect FitToAspect(const TQpRect& placement, int objectWidth, int objectHeight, TQpPoint anchor);

struct TPasteFlips
{
    bool X = false;
    bool Y = false;
    friend bool operator==(const TPasteFlips&, const TPasteFlips&) = default;
};
// Drawing a new rectangle: dragging leftwards or upwards mirrors the object.
TPasteFlips DrawFlips(TQpPoint press, TQpPoint pointer);
// Dragging handle `code` from `start` to `placement`: an edge pulled across its opposite one flips.
TPasteFlips DragFlips(TPasteFlips start, int code, const TQpRect& startRect, const TQpRect& placement);

// The document's name with ".png"; while that exists, "-1.png", "-2.png" ... in its place.
QString SuggestedExportName(const QString& documentFileName);
