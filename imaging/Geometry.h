#pragma once
// Plane geometry and packed-colour helpers shared by the retouching tools: lines, point rotation,
// distances, byte clamping, packed colours (red * 65536 + green * 256 + blue) and the checkerboard
// that stands for transparency.

#include "core/QpMapMode.h"

#include <cstdint>
#include <optional>

struct TPointF
{
    double X = 0;
    double Y = 0;
    friend bool operator==(const TPointF&, const TPointF&) = default;
};

// a*x + b*y + c = 0, divided by the largest of |a|, |b|, |c| after every construction so that lines
// from far-apart points compare on the same scale. The constructors that could describe no line (two
// equal points, a zero direction) return nothing instead of dividing by zero.
class TLine
{
public:
    double A = 0;
    double B = 0;
    double C = 0;

    static std::optional<TLine> Through(TPointF p1, TPointF p2);
    static TLine WithSlope(TPointF p, double k);
    static std::optional<TLine> WithDirection(TPointF p, double dx, double dy);
    static TLine ParallelThrough(const TLine& line, TPointF p);

    // Infinite for a vertical line.
    double YAt(double x) const { return -(A * x + C) / B; }

private:
    static std::optional<TLine> Normalised(double a, double b, double c);
};

// p turned about `centre` by `angle` radians (counter-clockwise on screen is negative with y down).
TPointF RotatePoint(TPointF p, TPointF centre, double angle);

double Distance(TQpPoint a, TQpPoint b);
double Distance(TPointF a, TPointF b);
// Kind 0 Manhattan, 1 Euclidean, any other Chebyshev.
double DistanceOfKind(int kind, TPointF a, TPointF b);

// Clamped to 0..255, then rounded to nearest with ties to even.
std::uint8_t ClampToByte(double value);

constexpr std::uint32_t PackColor(int red, int green, int blue)
{
    return (static_cast<std::uint32_t>(red & 0xFF) << 16) | (static_cast<std::uint32_t>(green & 0xFF) << 8) |
           static_cast<std::uint32_t>(blue & 0xFF);
}

inline void UnpackColor(std::uint32_t packed, int& red, int& green, int& blue)
{
    red = static_cast<int>((packed >> 16) & 0xFF);
    green = static_cast<int>((packed >> 8) & 0xFF);
    blue = static_cast<int>(packed & 0xFF);
}

// Whether the blue-green-red pixel holds the packed colour.
inline bool PixelEquals(const std::uint8_t* bgr, std::uint32_t packed)
{
    return PackColor(bgr[2], bgr[1], bgr[0]) == (packed & 0xFFFFFFu);
}

// Packed 0xA9A9A9 on even cells ((x div n) + (y div n) even), 0xFFFFFE on odd ones; cells below 1
// count as 1.
std::uint32_t CheckerboardColor(int x, int y, int cell);
