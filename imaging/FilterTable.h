#pragma once
// The resampling filters a user can pick (free rotation, compositing of stored objects): in table order,
// each with its support radius in pixels and its weight at a distance x >= 0. The weights are inline so
// that hot loops can take one as a template argument instead of calling through the table.

#include <array>
#include <cmath>
#include <numbers>

namespace filterweight {

inline double Box(double)
{
    return 1;
}

inline double Triangle(double x)
{
    return x < 1 ? 1 - x : 0;
}

inline double Hermite(double x)
{
    return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}

inline double Bell(double x)
{
    if (x < 0.5)
        return 0.75 - x * x;
    if (x < 1.5)
        return 0.5 * (x - 1.5) * (x - 1.5);
    return 0;
}

inline double BSpline(double x)
{
    if (x < 1)
        return x * x * x / 2 - x * x + 2.0 / 3;
    if (x < 2)
        return (2 - x) * (2 - x) * (2 - x) / 6;
    return 0;
}

inline double Mitchell(double x)
{
    if (x < 1)
        return 7.0 / 6 * x * x * x - 2 * x * x + 8.0 / 9;
    if (x < 2)
        return -7.0 / 18 * x * x * x + 2 * x * x - 10.0 / 3 * x + 16.0 / 9;
    return 0;
}

inline double Lanczos3(double x)
{
    if (x == 0)
        return 1;
    if (x >= 3)
        return 0;
    const double px = std::numbers::pi * x;
    return std::sin(px) * std::sin(px / 3) / (px * px / 3);
}

} // namespace filterweight

struct TResamplingFilter
{
    const char* Name;
    double Support;
    double (*Weight)(double x);
};

inline constexpr std::array<TResamplingFilter, 7> kResamplingFilters = {{
    {"No (quickest)", 0, &filterweight::Box},
    {"Triangle (quick)", 1, &filterweight::Triangle},
    {"Hermite", 1, &filterweight::Hermite},
    {"Bell", 1.5, &filterweight::Bell},
    {"B-Spline", 2, &filterweight::BSpline},
    {"Mitchell", 2, &filterweight::Mitchell},
    {"Lanczos3 (slow)", 3, &filterweight::Lanczos3},
}};
