/*
 * Lays out a balloon in window coordinates around its tail's tip, then places the window so that
 * the tip falls on the screen point. BalloonRegion and InnerBorder turn that layout into the
 * window's mask and the one-pixel outline painted along it.
 */
#include "demo/BalloonGeometry.h"

#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kMargin = 16;
constexpr int kTail = 16;

// The corner comes from the point's quadrant: the right half gives 4 and the left half gives 3,
// and the upper half subtracts 2. For a 1000 × 1000 screen at the origin and the point (700, 200),
// 1400 > 1000 gives 4 and 400 <= 1000 gives 2. An empty screen gives 1.
int AutomaticPlacement(QPoint point, const QRect& screen)
{
    if (screen.isEmpty())
        return 1;
    // Compared doubled so an odd screen size has no rounded half.
    int placement = 2 * (point.x() - screen.left()) > screen.width() ? 4 : 3;
    if (2 * (point.y() - screen.top()) <= screen.height())
        placement -= 2;
    return placement;
}

} // namespace

TQpBalloonGeometry BalloonGeometry(QPoint point, QSize textSize, int placement, const QRect& screen)
{
    const int textWidth = std::clamp(textSize.width(), 0, kBalloonTextWidth);
    const int textHeight = std::clamp(textSize.height(), 0, kBalloonMaxTextHeight);
    const int w = textWidth + kMargin;
    const int h = textHeight + kMargin;

    TQpBalloonGeometry geometry;
    geometry.Placement = placement >= 1 && placement <= 4 ? placement : AutomaticPlacement(point, screen);
    geometry.Body = QRect(0, 0, w, h);
    QPoint textOffset(12, 8);
    switch (geometry.Placement) {
    case 1:
        geometry.Tail = QPolygon({QPoint(16, 0), QPoint(16, -16), QPoint(32, 0)});
        textOffset = QPoint(12, 24);
        break;
    case 2:
        geometry.Tail = QPolygon({QPoint(w - 16, 0), QPoint(w - 16, -16), QPoint(w - 32, 0)});
        textOffset = QPoint(12, 24);
        break;
    case 3:
        geometry.Tail = QPolygon({QPoint(15, h - 1), QPoint(31, h - 1), QPoint(15, h + 15)});
        break;
    default:
        geometry.Tail = QPolygon({QPoint(w - 17, h - 1), QPoint(w - 33, h - 1), QPoint(w - 17, h + 15)});
        break;
    }
    // The tip is the tail's outer point: index 1 for the upward tails of placements 1 and 2, and
    // index 2 for the downward ones.
    geometry.Tip = geometry.Tail.point(geometry.Placement <= 2 ? 1 : 2);
    // Upward tails reach y = -16, so the body, tail and tip all move down 16 to keep everything in
    // the window. The text offset of 24 already includes that shift.
    if (geometry.Tip.y() < 0) {
        const int shift = -geometry.Tip.y();
        geometry.Body.translate(0, shift);
        geometry.Tail.translate(0, shift);
        geometry.Tip.ry() += shift;
    }
    geometry.TextRect = QRect(textOffset, QSize(textWidth, textHeight));
    // The window's height adds the tail's 16 pixels, and its origin is the point minus the tip,
    // which puts the tip on the point.
    geometry.Window = QRect(point - geometry.Tip, QSize(w, h + kTail));
    return geometry;
}

QRegion BalloonRegion(const TQpBalloonGeometry& geometry)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(geometry.Body), 8, 8);
    return QRegion(body.toFillPolygon().toPolygon(), Qt::WindingFill)
        .united(QRegion(geometry.Tail, Qt::WindingFill));
}

QRegion InnerBorder(const QRegion& region)
{
    QRegion border;
    for (const QPoint shift : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
        border += region.subtracted(region.translated(shift));
    return border;
}
