/*
 * Integer geometry for placing a pasted object: where each handle of the placement rectangle sits,
 * which handle or the body a point hits, how a drag moves the rectangle's edges, how the rectangle
 * shrinks to the object's aspect, which mirroring a draw or a drag implies, and which free file
 * name an export suggests. Rectangles are half-open: Right and Bottom lie one past the last pixel.
 * Codes 4 to 11 name the handles, 3 the body and 0 nothing. The four edge predicates say which
 * edges each handle code moves.
 */
#include "tools/paste/PasteGeometry.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

bool RightEdge(int code)
{
    return code == 5 || code == 6 || code == 7;
}
bool LeftEdge(int code)
{
    return code == 9 || code == 10 || code == 11;
}
bool BottomEdge(int code)
{
    return code == 7 || code == 8 || code == 9;
}
bool TopEdge(int code)
{
    return code == 4 || code == 5 || code == 11;
}

// Computes a * b / c in double and rounds to nearest, so the product cannot overflow int. For
// example, 150 * 100 / 100 gives 150.
int RoundedProductQuotient(int a, int b, int c)
{
    return static_cast<int>(std::nearbyint(static_cast<double>(a) * b / c));
}

} // namespace

QPoint PasteHandlePoint(const TQpRect& r, int code)
{
    const int midX = (r.Left + r.Right) / 2;
    const int midY = (r.Top + r.Bottom) / 2;
    switch (code) {
    case 4:
        return {midX, r.Top};
    case 5:
        // Right and Bottom are exclusive, so handles on those edges sit on the last pixel inside.
        return {r.Right - 1, r.Top};
    case 6:
        return {r.Right - 1, midY};
    case 7:
        return {r.Right - 1, r.Bottom - 1};
    case 8:
        return {midX, r.Bottom - 1};
    case 9:
        return {r.Left, r.Bottom - 1};
    case 10:
        return {r.Left, midY};
    default:
        return {r.Left, r.Top};
    }
}

int PasteHitCode(const TQpRect& rect, QPoint point)
{
    for (int code = 4; code <= 11; ++code) {
        const QPoint h = PasteHandlePoint(rect, code);
        // Each handle has a 9 x 9 square from h - 4 to h + 4. Where the squares of a small
        // rectangle overlap, the lowest code wins.
        if (point.x() >= h.x() - 4 && point.x() < h.x() + 5 && point.y() >= h.y() - 4 &&
            point.y() < h.y() + 5)
            return code;
    }
    if (point.x() >= rect.Left && point.x() < rect.Right && point.y() >= rect.Top && point.y() < rect.Bottom)
        return 3;
    return 0;
}

TQpRect DragPlacement(const TQpRect& start, int code, int dx, int dy)
{
    TQpRect r = start;
    // The body (3) moves all four edges. A handle moves only the edges its code names; for
    // example, corner 7 moves Right and Bottom.
    if (code == 3 || LeftEdge(code))
        r.Left += dx;
    if (code == 3 || RightEdge(code))
        r.Right += dx;
    if (code == 3 || TopEdge(code))
        r.Top += dy;
    if (code == 3 || BottomEdge(code))
        r.Bottom += dy;
    // An edge dragged past its opposite edge is swapped back. For example, start Left 10, Right
    // 50, handle 6 with dx -60 gives Right -10, which is stored as Left -10, Right 10.
    if (r.Left > r.Right)
        std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom)
        std::swap(r.Top, r.Bottom);
    return r;
}

TQpRect FitToAspect(const TQpRect& placement, int objectWidth, int objectHeight, TQpPoint anchor)
{
    const int placeW = placement.Width();
    const int placeH = placement.Height();
    if (placeW == 0 || placeH == 0 || objectWidth <= 0 || objectHeight <= 0)
        return placement;
    int w = placeW;
    int h = placeH;
    // Compared as real ratios: integer division would call 150/100 and 100/100 equal.
    if (static_cast<double>(objectHeight) / placeH >= static_cast<double>(objectWidth) / placeW)
        w = RoundedProductQuotient(objectWidth, placeH, objectHeight);
    else
        h = RoundedProductQuotient(objectHeight, placeW, objectWidth);
    TQpRect r = placement;
    // An anchor on Left keeps Left and moves Right; any other anchor X keeps Right.
    if (anchor.X == r.Left)
        r.Right = r.Left + w;
    else
        r.Left = r.Right - w;
    if (anchor.Y == r.Top)
        r.Bottom = r.Top + h;
    else
        r.Top = r.Bottom - h;
    return r;
}

TPasteFlips DrawFlips(TQpPoint press, TQpPoint pointer)
{
    return {pointer.X < press.X, pointer.Y < press.Y};
}

TPasteFlips DragFlips(TPasteFlips start, int code, const TQpRect& startRect, const TQpRect& placement)
{
    // After normalisation, a right edge pulled past the start's left edge shows up as a new Left
    // below the old one. The other three edges work the same way.
    const bool crossedX = (RightEdge(code) && placement.Left < startRect.Left) ||
                          (LeftEdge(code) && startRect.Right < placement.Right);
    const bool crossedY = (BottomEdge(code) && placement.Top < startRect.Top) ||
                          (TopEdge(code) && startRect.Bottom < placement.Bottom);
    // Each crossing toggles the start's flip, so crossing back undoes it.
    return {start.X != crossedX, start.Y != crossedY};
}

QString SuggestedExportName(const QString& documentFileName)
{
    const QFileInfo info(documentFileName);
    // For example, "pic.tar.gz" in /d gives the stem /d/pic.tar. A bare "object" has the path ".",
    // which gives ./object.png.
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    QString name = stem + QStringLiteral(".png");
    // Bounded so that a folder full of numbered names cannot hold the dialog forever.
    for (int n = 1; QFileInfo::exists(name) && n < 100000; ++n)
        name = stem + QStringLiteral("-%1.png").arg(n);
    return name;
}
