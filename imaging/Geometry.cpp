/*
 * Builds normalised lines, turns points about a centre, measures distances, clamps values to bytes
 * and picks checkerboard colours. Each line constructor passes its raw coefficients to Normalised,
 * which scales them by the largest magnitude or yields nothing when a and b are both zero.
 */
#include "imaging/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::optional<TLine> TLine::Normalised(double a, double b, double c)
{
    const double largest = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
    // A line needs a or b; with both zero there is no line at all, whatever c says.
    if (a == 0 && b == 0)
        return std::nullopt;
    // largest is non-zero here because a or b is. For a = 2, b = -4, c = 8 it is 8, giving 0.25,
    // -0.5, 1.
    TLine line;
    line.A = a / largest;
    line.B = b / largest;
    line.C = c / largest;
    return line;
}

std::optional<TLine> TLine::Through(TPointF p1, TPointF p2)
{
    // (a, b) is the normal (dy, -dx) of the segment, so equal points make both zero and give no
    // line. For (0, 0) and (2, 2) the coefficients are 2, -2, 0, which normalise to 1, -1, 0.
    const double a = p2.Y - p1.Y;
    const double b = p1.X - p2.X;
    return Normalised(a, b, -(p1.X * a + p1.Y * b));
}

TLine TLine::WithSlope(TPointF p, double k)
{
    // b is 1, so Normalised always returns a value. For p = (1, 1) and k = 2 the coefficients are
    // -2, 1, 1, scaled by 2 to -1, 0.5, 0.5.
    return *Normalised(-k, 1, k * p.X - p.Y);
}

std::optional<TLine> TLine::WithDirection(TPointF p, double dx, double dy)
{
    return Normalised(-dy, dx, dy * p.X - dx * p.Y);
}

TLine TLine::ParallelThrough(const TLine& line, TPointF p)
{
    // Keeps the direction (A, B) and picks C so that p lies on the line.
    return *Normalised(line.A, line.B, -(line.A * p.X + line.B * p.Y));
}

TPointF RotatePoint(TPointF p, TPointF centre, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double dx = p.X - centre.X;
    const double dy = p.Y - centre.Y;
    return {centre.X + c * dx - s * dy, centre.Y + s * dx + c * dy};
}

double Distance(TQpPoint a, TQpPoint b)
{
    const double dx = static_cast<double>(a.X) - b.X;
    const double dy = static_cast<double>(a.Y) - b.Y;
    return std::sqrt(dx * dx + dy * dy);
}

double Distance(TPointF a, TPointF b)
{
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y));
}

double DistanceOfKind(int kind, TPointF a, TPointF b)
{
    const double dx = std::fabs(a.X - b.X);
    const double dy = std::fabs(a.Y - b.Y);
    if (kind == 0)
        return dx + dy;
    if (kind == 1)
        return std::sqrt(dx * dx + dy * dy);
    return std::max(dx, dy);
}

std::uint8_t ClampToByte(double value)
{
    // NaN compares false both ways and would survive the clamp; it counts as 0.
    if (!(value > 0))
        return 0;
    if (value > 255)
        return 255;
    // Only values in (0, 255] reach here. In the default rounding mode 254.5 becomes 254.
    return static_cast<std::uint8_t>(std::nearbyint(value));
}

std::uint32_t CheckerboardColor(int x, int y, int cell)
{
    const int n = std::max(cell, 1);
    // Floor division keeps the pattern regular across negative coordinates.
    const long long cx = static_cast<long long>(FloorDivide(x, n));
    const long long cy = static_cast<long long>(FloorDivide(y, n));
    return ((cx + cy) & 1) == 0 ? 0xA9A9A9u : 0xFFFFFEu;
}
