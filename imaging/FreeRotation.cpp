#include "imaging/FreeRotation.h"

#include "imaging/FilterTable.h"
#include "imaging/Resampler.h"

#include "core/ParallelBands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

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
    rotatedWidth =
        RoundSide(diagonal * std::max(std::fabs(std::cos(theta + phi)), std::fabs(std::cos(theta - phi))));
    rotatedHeight =
        RoundSide(diagonal * std::max(std::fabs(std::sin(theta + phi)), std::fabs(std::sin(theta - phi))));
}

namespace {

// Where one column of the turned picture reads from: exact at its ends (extended precision), and
// s0 + y * step in double in between, never by repeated addition, so every row is computed alike
// whatever band or thread takes it.
struct TColumnPath
{
    double X0, Y0, StepX, StepY;
};

struct TRotationJob
{
    const TQpPixels& Source;
    TQpPixels& Dest;
    std::uint8_t* Uncovered;
    const std::vector<TColumnPath>& Paths;
    int Width, Height, DestWidth, DestHeight;
};

constexpr int kBandColumns = 64;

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

// Rows outer, the band's columns inner: the writes run along the destination's rows.
template <double (*Weight)(double)>
void RenderBand(const TRotationJob& job, int firstColumn, int endColumn, double support, bool nearest)
{
    const int w = job.Width, h = job.Height;
    for (int y = 0; y < job.DestHeight; ++y) {
        std::uint8_t* out = job.Dest.PixelPtr(firstColumn, y);
        std::uint8_t* mask = job.Uncovered + static_cast<std::size_t>(y) * job.DestWidth;
        for (int x = firstColumn; x < endColumn; ++x, out += 3) {
            const TColumnPath& path = job.Paths[static_cast<std::size_t>(x)];
            const double sx = path.X0 + path.StepX * y, sy = path.Y0 + path.StepY * y;
            const double rx = RoundEven(sx), ry = RoundEven(sy);
            if (!(rx >= 0 && rx <= w - 1 && ry >= 0 && ry <= h - 1)) {
                mask[x] = 1;
                out[0] = out[1] = out[2] = 255;
            } else if (nearest) {
                const std::uint8_t* in = job.Source.PixelPtr(static_cast<int>(rx), static_cast<int>(ry));
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            } else {
                FilterPixel<Weight>(job.Source, w, h, support, sx, sy, out);
            }
        }
    }
}

using TBandRenderer = void (*)(const TRotationJob&, int, int, double, bool);

TBandRenderer RendererFor(int filter)
{
    static constexpr std::array<TBandRenderer, 7> renderers = {
        &RenderBand<filterweight::Box>,     &RenderBand<filterweight::Triangle>,
        &RenderBand<filterweight::Hermite>, &RenderBand<filterweight::Bell>,
        &RenderBand<filterweight::BSpline>, &RenderBand<filterweight::Mitchell>,
        &RenderBand<filterweight::Lanczos3>};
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
    std::vector<TColumnPath> paths;
    try {
        uncovered.assign(static_cast<std::size_t>(w2) * static_cast<std::size_t>(h2), 0);
        paths.resize(static_cast<std::size_t>(w2));
    } catch (const std::bad_alloc&) {
        uncovered.clear();
        return false;
    }
    const long double cx2 = (w2 - 1) / 2.0L, cy2 = (h2 - 1) / 2.0L;
    const long double cx = (w - 1) / 2.0L, cy = (h - 1) / 2.0L;
    const long double c = std::cos(theta), s = std::sin(theta);
    for (int x = 0; x < w2; ++x) {
        const long double dx = x - cx2;
        const long double topX = dx * c - (0 - cy2) * s + cx, topY = dx * s + (0 - cy2) * c + cy;
        const long double bottomX = dx * c - (h2 - 1 - cy2) * s + cx,
                          bottomY = dx * s + (h2 - 1 - cy2) * c + cy;
        paths[static_cast<std::size_t>(x)] = {static_cast<double>(topX), static_cast<double>(topY),
                                              static_cast<double>((bottomX - topX) / std::max(h2 - 1, 1)),
                                              static_cast<double>((bottomY - topY) / std::max(h2 - 1, 1))};
    }
    const TRotationJob job{source, dest, uncovered.data(), paths, w, h, w2, h2};
    const TBandRenderer render = RendererFor(filter);
    const double support = kResamplingFilters[static_cast<std::size_t>(filter)].Support;
    const int bands = (w2 + kBandColumns - 1) / kBandColumns;
    if (meter)
        meter->Start(w2);
    int reported = 0;
    ParallelBands(
        bands,
        [&](int band) {
            const int first = band * kBandColumns;
            render(job, first, std::min(first + kBandColumns, w2), support, filter == 0);
        },
        [&](int done) {
            for (const int columns = std::min(done * kBandColumns, w2); meter && reported < columns;
                 ++reported)
                meter->Step();
        });
    return true;
}

TQpRect AutoCropRect(const std::vector<std::uint8_t>& uncovered, int width, int height)
{
    if (width < 1 || height < 1 || uncovered.size() < static_cast<std::size_t>(width) * height)
        return {};
    const auto masked = [&](int x, int y) { return uncovered[static_cast<std::size_t>(y) * width + x] != 0; };
    const int cx = width / 2, cy = height / 2;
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
    const double factor = std::min({1.0, scale, std::sqrt(maxPixels / pixels)});
    const int width = std::max(1, static_cast<int>(std::lround(source.Width * factor)));
    const int height = std::max(1, static_cast<int>(std::lround(source.Height * factor)));
    if (!reduced.SetFormatAndBounds(pfBGR24, {0, 0, width, height}))
        return false;
    const TQpRect all{0, 0, width, height};
    Resample(reduced, all, all, TTableFilterResampler(1), source.GetBounds(), source);
    return true;
}
