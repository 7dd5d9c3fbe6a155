#pragma once
// Where a balloon's body, tail and text lie for a tip at a screen point: a pure function of the point,
// the measured text, the chosen corner and the screen, so the placement is tested without a window.

#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QSize>

// The widest a line of balloon text may be before it wraps, in pixels.
inline constexpr int kBalloonTextWidth = 350;
// A script's message is untrusted: taller text is cut so the window's backing store stays bounded.
inline constexpr int kBalloonMaxTextHeight = 4096;

struct TQpBalloonGeometry
{
    int Placement = 1; // 1 upper left, 2 upper right, 3 lower left, 4 lower right: where the pointer is
    QRect Body;        // the rounded box, in window coordinates
    QPolygon Tail;     // the three points of the tail, in window coordinates
    QPoint Tip;        // the tail's tip, in window coordinates
    QRect TextRect;    // where the text is drawn, in window coordinates
    QRect Window;      // the window on the screen; the tip lies on the point
};

// Placement 1 to 4 chooses the tail's corner; any other value chooses it from where the point lies on
// `screen`, so that the balloon leans toward the screen's centre.
TQpBalloonGeometry BalloonGeometry(QPoint point, QSize textSize, int placement, const QRect& screen);

// The window's shape: the rounded body (corner ellipses of 16 × 16) united with the tail.
QRegion BalloonRegion(const TQpBalloonGeometry& geometry);

// The one-pixel inner border of `region`: what is left of it when shifted one pixel in any direction.
QRegion InnerBorder(const QRegion& region);
