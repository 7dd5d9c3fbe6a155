/*
 * Checks that BalloonGeometry lays out a balloon window for a point and a text size: for each
 * fixed placement it checks the tail triangle, the tip, the body, the text rectangle and the
 * window, and that BalloonRegion covers the text, reaches the tip and stays inside the window.
 * Other cases check automatic placement by screen quadrant, the bounds on oversized text, and the
 * one-pixel ring that InnerBorder returns.
 */
#include "demo/BalloonGeometry.h"

#include <gtest/gtest.h>

namespace {

// Text of 84 × 14 pixels gives a body of W = 100 by H = 30.
constexpr QSize kText(84, 14);
// The screen's centre is (500, 400), which the automatic placement cases below compare against.
const QRect kScreen(0, 0, 1000, 800);
constexpr QPoint kPoint(500, 300);

TEST(BalloonGeometry, PlacementTable)
{
    struct TCase
    {
        int Placement;
        QPolygon Tail;
        QPoint Tip;
        QRect Body;
        QPoint TextOffset;
    };
    // Placements 1 and 2 are shifted down by the tail's 16 pixels so the tip's y becomes 0.
    const TCase cases[] = {
        {1, QPolygon({{16, 16}, {16, 0}, {32, 16}}), {16, 0}, {0, 16, 100, 30}, {12, 24}},
        {2, QPolygon({{84, 16}, {84, 0}, {68, 16}}), {84, 0}, {0, 16, 100, 30}, {12, 24}},
        {3, QPolygon({{15, 29}, {31, 29}, {15, 45}}), {15, 45}, {0, 0, 100, 30}, {12, 8}},
        {4, QPolygon({{83, 29}, {67, 29}, {83, 45}}), {83, 45}, {0, 0, 100, 30}, {12, 8}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Placement);
        const TQpBalloonGeometry g = BalloonGeometry(kPoint, kText, c.Placement, kScreen);
        EXPECT_EQ(g.Placement, c.Placement);
        EXPECT_EQ(g.Tail, c.Tail);
        EXPECT_EQ(g.Tip, c.Tip);
        EXPECT_EQ(g.Body, c.Body);
        EXPECT_EQ(g.TextRect, QRect(c.TextOffset, kText));
        // The window is moved so the tip lands on kPoint, and it is 100 wide by 30 body plus 16
        // tail high. For placement 3 the tip (15, 45) puts the window's corner at (485, 255).
        EXPECT_EQ(g.Window, QRect(kPoint - c.Tip, QSize(100, 46)));
        const QRegion region = BalloonRegion(g);
        // A polygon region leaves out its sharp vertex itself; the tail reaches within a pixel of it.
        EXPECT_TRUE(region.intersects(QRect(c.Tip - QPoint(1, 1), QSize(3, 3))));
        EXPECT_TRUE(region.contains(g.TextRect));
        EXPECT_TRUE(QRect(0, 0, 100, 46).contains(region.boundingRect()));
    }
}

// A point's quadrant relative to its own screen's centre picks the corner: upper left 1, upper
// right 2, lower left 3, lower right 4. The exact centre (500, 400) gives 1, and the second
// screen's centre is (1500, 400).
TEST(BalloonGeometry, AutomaticPlacementLeansTowardTheScreenCentre)
{
    struct TCase
    {
        QPoint Point;
        QRect Screen;
        int Expected;
    };
    const TCase cases[] = {
        {{100, 100}, kScreen, 1},
        {{900, 100}, kScreen, 2},
        {{100, 700}, kScreen, 3},
        {{900, 700}, kScreen, 4},
        {{500, 400}, kScreen, 1},
        {{501, 401}, kScreen, 4},
        {{1600, 500}, QRect(1000, 0, 1000, 800), 4},
        {{1400, 100}, QRect(1000, 0, 1000, 800), 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Point.x() << "," << c.Point.y());
        // Values outside 1 to 4 all ask for automatic placement.
        for (const int placement : {0, -1, 5})
            EXPECT_EQ(BalloonGeometry(c.Point, kText, placement, c.Screen).Placement, c.Expected);
    }
}

TEST(BalloonGeometry, OversizedTextIsBounded)
{
    const TQpBalloonGeometry g = BalloonGeometry(kPoint, QSize(5000, 1 << 30), 3, kScreen);
    // The text is clamped to the two limits before padding. The window adds 16 across and 16 body
    // plus 16 tail down, as in 84 + 16 = 100 and 14 + 32 = 46.
    EXPECT_EQ(g.Window.size(), QSize(kBalloonTextWidth + 16, kBalloonMaxTextHeight + 32));
}

TEST(BalloonGeometry, InnerBorderIsOnePixelWide)
{
    const QRegion border = InnerBorder(QRegion(10, 20, 5, 4));
    // A 5 × 4 region minus its 3 × 2 inside leaves a 14-pixel ring.
    EXPECT_EQ(border, QRegion(10, 20, 5, 4).subtracted(QRegion(11, 21, 3, 2)));
}

} // namespace
