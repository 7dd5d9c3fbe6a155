/*
 * Checks the small geometry and colour helpers against hand-worked values: lines built through two
 * points, from a slope, from a direction or as a parallel, and refused for coincident points or a
 * zero direction; a point turned about a centre; three kinds of distance; byte clamping; colour
 * packing; and the checkerboard colour.
 */
#include "imaging/Geometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

TEST(GeometryTest, LinesAreNormalisedAndRefuseCoincidentPoints)
{
    // (0,0)-(10,5): 5x - 10y + 0 = 0, divided by 10.
    const auto line = TLine::Through({0, 0}, {10, 5});
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->A, 0.5);
    EXPECT_DOUBLE_EQ(line->B, -1);
    EXPECT_DOUBLE_EQ(line->C, 0);
    EXPECT_DOUBLE_EQ(line->YAt(4), 2);

    EXPECT_FALSE(TLine::Through({3, 3}, {3, 3}));
    EXPECT_FALSE(TLine::WithDirection({3, 3}, 0, 0));

    const TLine slope = TLine::WithSlope({2, 1}, 3);
    EXPECT_DOUBLE_EQ(slope.YAt(3), 4);
    const auto direction = TLine::WithDirection({1, 1}, 2, 1);
    ASSERT_TRUE(direction);
    EXPECT_DOUBLE_EQ(direction->YAt(5), 3);
    // The parallel to y = x/2 through (0, 7) is y = x/2 + 7, which is 8 at x = 2.
    const TLine parallel = TLine::ParallelThrough(*line, {0, 7});
    EXPECT_DOUBLE_EQ(parallel.YAt(2), 8);
    EXPECT_DOUBLE_EQ(parallel.A / parallel.B, line->A / line->B);
}

TEST(GeometryTest, RotationDistancesAndClamps)
{
    // NEAR rather than equality, since cos(pi/2) in double is not exactly zero.
    const TPointF turned = RotatePoint({2, 1}, {1, 1}, std::numbers::pi / 2);
    EXPECT_NEAR(turned.X, 1, 1e-12);
    EXPECT_NEAR(turned.Y, 2, 1e-12);

    EXPECT_DOUBLE_EQ(Distance(TQpPoint{0, 0}, TQpPoint{3, 4}), 5);
    // Kind 0 sums |dx| + |dy| (7), kind 1 is Euclidean (5), kind 2 takes the larger of |dx| and
    // |dy| (4).
    EXPECT_DOUBLE_EQ(DistanceOfKind(0, {0, 0}, {3, -4}), 7);
    EXPECT_DOUBLE_EQ(DistanceOfKind(1, {0, 0}, {3, -4}), 5);
    EXPECT_DOUBLE_EQ(DistanceOfKind(2, {0, 0}, {3, -4}), 4);

    EXPECT_EQ(ClampToByte(-3), 0);
    EXPECT_EQ(ClampToByte(300), 255);
    // Halves round to even: 2.5 gives 2 and 3.5 gives 4; NaN gives 0.
    EXPECT_EQ(ClampToByte(2.5), 2);
    EXPECT_EQ(ClampToByte(3.5), 4);
    EXPECT_EQ(ClampToByte(std::nan("")), 0);
}

TEST(GeometryTest, PackedColoursAndCheckerboard)
{
    EXPECT_EQ(PackColor(0x12, 0x34, 0x56), 0x123456u);
    int r = 0, g = 0, b = 0;
    UnpackColor(0x123456u, r, g, b);
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(g, 0x34);
    EXPECT_EQ(b, 0x56);
    const std::uint8_t bgr[3] = {0x56, 0x34, 0x12};
    // The packed value's low byte matches the pixel's first stored byte, so these BGR bytes equal
    // 0x123456 and not the reversed value.
    EXPECT_TRUE(PixelEquals(bgr, 0x123456u));
    EXPECT_FALSE(PixelEquals(bgr, 0x563412u));

    EXPECT_EQ(CheckerboardColor(0, 0, 8), 0xA9A9A9u);
    EXPECT_EQ(CheckerboardColor(8, 0, 8), 0xFFFFFEu);
    EXPECT_EQ(CheckerboardColor(8, 8, 8), 0xA9A9A9u);
    // x = -1 gets the other colour than x = 0, so cells are found by flooring; dividing toward
    // zero would put -1 in cell 0.
    EXPECT_EQ(CheckerboardColor(-1, 0, 8), 0xFFFFFEu);
}
