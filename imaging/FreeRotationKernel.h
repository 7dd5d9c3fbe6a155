#pragma once
// The free rotation's per-pixel work, shared by the plain render and the vector one: where each column
// reads from, and one destination pixel computed exactly as the render defines it. Internal to imaging/.

#include "imaging/QpPixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace freerotation {

// Where the columns of the turned picture read from, one array per coordinate so that vector code loads
// neighbouring columns together: exact at the column ends (extended precision), and X0 + y * StepX in
// double in between, never by repeated addition, so every row is computed alike whatever band or thread
// takes it. Each array holds the destination width rounded up to whole groups of eight.
struct TColumnPaths
{
    const double* X0;
    const double* Y0;
    const double* StepX;
    const double* StepY;
};

struct TRotationJob
{
    const TQpPixels& Source;
    TQpPixels& Dest;
    std::uint8_t* Uncovered;
    TColumnPaths Paths;
    int Width, Height, DestWidth, DestHeight;
    double Support;
};

// Rounding to nearest with ties to even, as nearbyint in the default rounding mode, without its library
// call: adding and taking away 1.5 * 2^52 (2^23 for floats) leaves the integer nearest to x, for |x| below
// 2^51 (2^22), which every coordinate and channel here is. Exact only without fast-math, as built.
inline double RoundEven(double x)
{
    constexpr double kShift = 6755399441055744.0;
    return (x + kShift) - kShift;
}

inline float RoundEven(float x)
{
    constexpr float kShift = 12582912.0f;
    return (x + kShift) - kShift;
}

// floor and ceil of a coordinate as integers, inline: the library calls cost more than the taps they bound.
inline int FloorInt(double x)
{
    const int t = static_cast<int>(x);
    return t > x ? t - 1 : t;
}

inline int CeilInt(double x)
{
    const int t = static_cast<int>(x);
    return t < x ? t + 1 : t;
}

template <double (*Weight)(double)>
void FilterPixel(const TQpPixels& source, int w, int h, double support, double sx, double sy,
                 std::uint8_t* out)
{
    // Covered points lie within the picture, so every bound here is a small integer.
    const int i0 = std::max(0, FloorInt(sx - support));
    const int i1 = std::min(CeilInt(sx + support), w - 1);
    const int j0 = std::max(0, FloorInt(sy - support));
    const int j1 = std::min(CeilInt(sy + support), h - 1);
    // Every weight is 0 from the support on (the box, whose is not, never comes here); skipping those
    // taps adds nothing anyway. A column whose own distance reaches the support holds no tap inside it:
    // adding the row's part only grows the distance (a rounded sum of non-negative terms never falls
    // below either term).
    const double reach = support * support;
    float sum[3] = {0, 0, 0};
    float weights = 0;
    for (int i = i0; i <= i1; ++i) {
        const double ddx = sx - i;
        const double ddx2 = ddx * ddx;
        if (ddx2 >= reach)
            continue;
        const std::uint8_t* in = source.PixelPtr(i, j0);
        for (int j = j0; j <= j1; ++j, in += source.Stride) {
            const double ddy = sy - j;
            const double d2 = ddx2 + ddy * ddy;
            if (d2 >= reach)
                continue;
            const auto v = static_cast<float>(Weight(std::sqrt(d2)));
            sum[0] += v * in[0];
            sum[1] += v * in[1];
            sum[2] += v * in[2];
            weights += v;
        }
    }
    for (int k = 0; k < 3; ++k)
        out[k] = weights == 0
                     ? 0
                     : static_cast<std::uint8_t>(std::clamp(RoundEven(sum[k] / weights), 0.0f, 255.0f));
}

// One destination pixel (x, y): white and marked when no source pixel lies under it, else the source
// pixel nearest (nearest) or the filtered taps around it.
template <double (*Weight)(double)>
inline void RenderPixel(const TRotationJob& job, int x, int y, bool nearest, std::uint8_t* out,
                        std::uint8_t* mask)
{
    const double sx = job.Paths.X0[x] + job.Paths.StepX[x] * y, sy = job.Paths.Y0[x] + job.Paths.StepY[x] * y;
    const double rx = RoundEven(sx), ry = RoundEven(sy);
    if (!(rx >= 0 && rx <= job.Width - 1 && ry >= 0 && ry <= job.Height - 1)) {
        *mask = 1;
        out[0] = out[1] = out[2] = 255;
    } else if (nearest) {
        const std::uint8_t* in = job.Source.PixelPtr(static_cast<int>(rx), static_cast<int>(ry));
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    } else {
        FilterPixel<Weight>(job.Source, job.Width, job.Height, job.Support, sx, sy, out);
    }
}

// A block of the destination one thread renders: columns [FirstColumn, EndColumn) of rows
// [FirstRow, EndRow).
struct TBand
{
    int FirstColumn, EndColumn, FirstRow, EndRow;
};

// Renders the Hermite filter over `band` with the processor's vector unit, eight destination pixels at a
// time, each computed in the same order as FilterPixel so the result is bit-identical. False, with
// nothing written, when the processor lacks the instructions.
bool RenderHermiteBandVector(const TRotationJob& job, const TBand& band);

} // namespace freerotation
