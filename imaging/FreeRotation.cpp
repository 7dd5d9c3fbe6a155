/*
 * Rotates a BGR24 picture by any angle into a canvas just large enough to hold it. RotatedSize
 * gives that canvas. RenderRotationInto maps each destination column back to a straight path
 * through the source, then renders column bands in parallel with a renderer chosen by filter
 * index. It marks pixels the source does not cover in a row-major mask. AutoCropRect finds a fully
 * covered rectangle from that mask, and ReduceForPreview scales a source down to fit a pixel
 * budget.
 */
#include "imaging/FreeRotation.h"

#include "imaging/FilterTable.h"
#include "imaging/FreeRotationKernel.h"
#include "imaging/Resampler.h"

#include "core/ParallelBands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

// Gives the angle that turns the segment onto its nearer axis: from (0, 0) to (10, 1), d = -1 and
// b = -10, so the result is atan(0.1), about 0.0997; identical points give 0.
long double RotationStep(int startX, int startY, int endX, int endY)
{
    const long double d = static_cast<long double>(startY) - endY;
    const long double b = static_cast<long double>(startX) - endX;
    if (b == 0 && d == 0)
        return 0;
    return std::fabs(d) < std::fabs(b) ? std::atan(d / b) : std::atan(-b / d);
}

namespace {

void Geometry(int width, int height, long double& diagonal, long double& phi)
{
    diagonal = std::sqrt(static_cast<long double>(width) * width + static_cast<long double>(height) * height);
    // phi is the diagonal's angle; the max with 1 keeps a zero width from dividing by zero.
    phi = std::atan(static_cast<long double>(height) / std::max(width, 1));
}

int RoundSide(long double value)
{
    return static_cast<int>(std::clamp<long double>(std::nearbyint(value), 1, kMaxImageSide));
}

} // namespace

void RotatedSize(int width, int height, long double theta, int& rotatedWidth, int& rotatedHeight)
{
    long double diagonal = 0, phi = 0;
    Geometry(width, height, diagonal, phi);
    // The rotated corners sit at angles theta ± phi, so each side is the larger projection: 100 by
    // 100 at theta = pi/4 has cosines 0 and 1, giving 141 by 141.
    rotatedWidth =
        RoundSide(diagonal * std::max(std::fabs(std::cos(theta + phi)), std::fabs(std::cos(theta - phi))));
    rotatedHeight =
        RoundSide(diagonal * std::max(std::fabs(std::sin(theta + phi)), std::fabs(std::sin(theta - phi))));
}

namespace {

using namespace freerotation;

// Rows are split into halves only when each half has at least kMinHalfRows rows.
constexpr int kBandColumns = 64;
constexpr int kMinHalfRows = 256;

// Rows outer, the band's columns inner: the writes run along the destination's rows.
template <double (*Weight)(double)> void RenderBand(const TRotationJob& job, const TBand& band, bool nearest)
{
    for (int y = band.FirstRow; y < band.EndRow; ++y) {
        std::uint8_t* out = job.Dest.PixelPtr(band.FirstColumn, y);
        // The mask is row-major, with one byte per destination pixel.
        std::uint8_t* mask = job.Uncovered + static_cast<std::size_t>(y) * job.DestWidth;
        for (int x = band.FirstColumn; x < band.EndColumn; ++x, out += 3)
            RenderPixel<Weight>(job, x, y, nearest, out, mask + x);
    }
}

// The finishing filter takes the vector path where the processor has one.
void RenderHermiteBand(const TRotationJob& job, const TBand& band, bool nearest)
{
    // Where the vector path cannot run it returns false, and the scalar Hermite loop renders the
    // band instead.
    if (!RenderHermiteBandVector(job, band))
        RenderBand<filterweight::Hermite>(job, band, nearest);
}

using TBandRenderer = void (*)(const TRotationJob&, const TBand&, bool);

TBandRenderer RendererFor(int filter)
{
    static constexpr std::array<TBandRenderer, 7> renderers = {&RenderBand<filterweight::Box>,
                                                               &RenderBand<filterweight::Triangle>,
                                                               &RenderHermiteBand,
                                                               &RenderBand<filterweight::Bell>,
                                                               &RenderBand<filterweight::BSpline>,
                                                               &RenderBand<filterweight::Mitchell>,
                                                               &RenderBand<filterweight::Lanczos3>};
    // No range check is done here; RenderRotationInto rejects out-of-range filters before it gets
    // this far.
    return renderers[static_cast<std::size_t>(filter)];
}

} // namespace

bool RenderRotation(const TQpPixels& source, long double theta, int filter, TQpPixelBuffer& dest,
                    std::vector<std::uint8_t>& uncovered, IProgressMeter* meter)
{
    if (source.Width < 1 || source.Height < 1)
        return false;
    int w2 = 0, h2 = 0;
    RotatedSize(source.Width, source.Height, theta, w2, h2);
    return dest.SetFormatAndBounds(pfBGR24, {0, 0, w2, h2}) &&
           RenderRotationInto(source, theta, filter, dest, uncovered, meter);
}

bool RenderRotationInto(const TQpPixels& source, long double theta, int filter, TQpPixels& dest,
                        std::vector<std::uint8_t>& uncovered, IProgressMeter* meter)
{
    const int w = source.Width, h = source.Height;
    if (source.Format != pfBGR24 || dest.Format != pfBGR24 || w < 1 || h < 1 || filter < 0 ||
        filter >= static_cast<int>(kResamplingFilters.size()))
        return false;
    int w2 = 0, h2 = 0;
    RotatedSize(w, h, theta, w2, h2);
    if (dest.Width != w2 || dest.Height != h2)
        return false;
    // The four path arrays in one block, each rounded up to whole groups of eight columns.
    const std::size_t columns = (static_cast<std::size_t>(w2) + 7) / 8 * 8;
    std::vector<double> paths;
    try {
        uncovered.assign(static_cast<std::size_t>(w2) * static_cast<std::size_t>(h2), 0);
        paths.assign(4 * columns, 0.0);
    } catch (const std::bad_alloc&) {
        uncovered.clear();
        return false;
    }
    double* x0 = paths.data();
    double* y0 = x0 + columns;
    double* stepX = y0 + columns;
    double* stepY = stepX + columns;
    const long double cx2 = (w2 - 1) / 2.0L, cy2 = (h2 - 1) / 2.0L;
    const long double cx = (w - 1) / 2.0L, cy = (h - 1) / 2.0L;
    const long double c = std::cos(theta), s = std::sin(theta);
    // Each column's top and bottom rows are mapped back about the two centres, so row y reads the
    // source at x0 + y * stepX, y0 + y * stepY. With theta = 0 and equal sizes, x0 = x, y0 = 0,
    // and the steps are 0 and 1.
    for (int x = 0; x < w2; ++x) {
        const long double dx = x - cx2;
        const long double topX = dx * c - (0 - cy2) * s + cx, topY = dx * s + (0 - cy2) * c + cy;
        const long double bottomX = dx * c - (h2 - 1 - cy2) * s + cx,
                          bottomY = dx * s + (h2 - 1 - cy2) * c + cy;
        x0[x] = static_cast<double>(topX);
        y0[x] = static_cast<double>(topY);
        // max(h2 - 1, 1) avoids dividing by zero for a one-row destination.
        stepX[x] = static_cast<double>((bottomX - topX) / std::max(h2 - 1, 1));
        stepY[x] = static_cast<double>((bottomY - topY) / std::max(h2 - 1, 1));
    }
    const double support = kResamplingFilters[static_cast<std::size_t>(filter)].Support;
    const TRotationJob job{source, dest, uncovered.data(), {x0, y0, stepX, stepY}, w, h, w2, h2, support};
    const TBandRenderer render = RendererFor(filter);
    // Each band of columns is split into an upper and a lower half, taken in turn, so that two threads
    // start on different pages of a fresh destination and the system fills them in parallel.
    const int halves = h2 >= 2 * kMinHalfRows ? 2 : 1;
    const int columnBands = (w2 + kBandColumns - 1) / kBandColumns;
    if (meter)
        meter->Start(w2);
    int reported = 0;
    ParallelBands(
        columnBands * halves,
        [&](int band) {
            // With halves = 2, band 5 is column band 2 (columns 128 to 191) over rows h2/2 to h2.
            const int first = band / halves * kBandColumns, half = band % halves;
            render(job,
                   {first, std::min(first + kBandColumns, w2), h2 * half / halves, h2 * (half + 1) / halves},
                   filter == 0);
        },
        [&](int done) {
            // The meter advances one step per column until it reaches done / halves whole bands of
            // kBandColumns, capped at w2.
            for (const int columns = std::min(done / halves * kBandColumns, w2); meter && reported < columns;
                 ++reported)
                meter->Step();
        });
    return true;
}

TQpRect AutoCropRect(const std::vector<std::uint8_t>& uncovered, int width, int height)
{
    // A mask smaller than width * height, or an empty size, gives an empty rectangle.
    if (width < 1 || height < 1 || uncovered.size() < static_cast<std::size_t>(width) * height)
        return {};
    const auto masked = [&](int x, int y) { return uncovered[static_cast<std::size_t>(y) * width + x] != 0; };
    const int cx = width / 2, cy = height / 2;
    // The rectangle is half-open and is seeded by walking out from the centre until an uncovered
    // pixel or the edge is reached; an uncovered centre yields an empty result, and a 4 by 4 mask
    // with nothing uncovered gives {0, 0, 4, 4}.
    int top = cy, bottom = cy, left = cx, right = cx;
    while (top > 0 && !masked(cx, top))
        --top;
    while (bottom < height && !masked(cx, bottom))
        ++bottom;
    while (left > 0 && !masked(left, cy))
        --left;
    while (right < width && !masked(right, cy))
        ++right;
    const auto rowMasked = [&](int y) {
        for (int x = left; x < right; ++x)
            if (masked(x, y))
                return true;
        return false;
    };
    const auto columnMasked = [&](int x) {
        for (int y = top; y < bottom; ++y)
            if (masked(x, y))
                return true;
        return false;
    };
    // Each side moves only while the rectangle stays non-empty: on thin pictures the four sides would
    // otherwise pass each other, and the grow pass below would then widen an empty rectangle.
    if (top >= bottom || left >= right)
        return {};
    bool moved = true;
    // Shrinking: each pass moves inward by one any border row or column that touches an uncovered
    // pixel.
    while (moved) {
        moved = false;
        if (rowMasked(top)) {
            moved = ++top < bottom;
            if (!moved)
                return {};
        }
        if (rowMasked(bottom - 1)) {
            moved = top < --bottom;
            if (!moved)
                return {};
        }
        if (columnMasked(left)) {
            moved = ++left < right;
            if (!moved)
                return {};
        }
        if (columnMasked(right - 1)) {
            moved = left < --right;
            if (!moved)
                return {};
        }
    }
    moved = true;
    // Growing: a side moves out while the next row or column across the current span is fully
    // covered.
    while (moved) {
        moved = false;
        if (top > 0 && !rowMasked(top - 1)) {
            --top;
            moved = true;
        }
        if (bottom < height && !rowMasked(bottom)) {
            ++bottom;
            moved = true;
        }
        if (left > 0 && !columnMasked(left - 1)) {
            --left;
            moved = true;
        }
        if (right < width && !columnMasked(right)) {
            ++right;
            moved = true;
        }
    }
    return {left, top, right, bottom};
}

bool ReduceForPreview(const TQpPixels& source, double scale, double maxPixels, TQpPixelBuffer& reduced)
{
    if (source.Width < 1 || source.Height < 1)
        return false;
    const double pixels = static_cast<double>(source.Width) * source.Height;
    // The factor never exceeds 1: 4000 by 3000 with scale 1 and maxPixels 1e6 gives about 0.2887,
    // so the result is 1155 by 866.
    const double factor = std::min({1.0, scale, std::sqrt(maxPixels / pixels)});
    // Sides are at least 1, so a zero budget still gives a 1 by 1 picture.
    const int width = std::max(1, static_cast<int>(std::lround(source.Width * factor)));
    const int height = std::max(1, static_cast<int>(std::lround(source.Height * factor)));
    if (!reduced.SetFormatAndBounds(pfBGR24, {0, 0, width, height}))
        return false;
    const TQpRect all{0, 0, width, height};
    Resample(reduced, all, all, TTableFilterResampler(1), source.GetBounds(), source);
    return true;
}
