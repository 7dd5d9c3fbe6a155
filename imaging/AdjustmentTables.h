#pragma once
// The tone tables of the adjustment tool: brightness, contrast and gamma each give one 256-entry table per
// channel from a slider value in -50..50 (values outside are clamped), built through a straight line or
// the gamma curve. The channel means the contrast turns about are summed exactly.

#include "imaging/Geometry.h"
#include "imaging/QpPixels.h"

#include <array>
#include <cstdint>

enum class TAdjustmentType
{
    Brightness = 0,
    Contrast = 1,
    Gamma = 2,
    Saturation = 3
};

constexpr int kAdjustmentMin = -50;
constexpr int kAdjustmentMax = 50;

using TToneTable = std::array<std::uint8_t, 256>;

// Slider values of the three channels.
struct TChannelValues
{
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    friend bool operator==(const TChannelValues&, const TChannelValues&) = default;
};

struct TChannelMeans
{
    double Red = 0;
    double Green = 0;
    double Blue = 0;
};

struct TToneTables
{
    TToneTable Red{};
    TToneTable Green{};
    TToneTable Blue{};
};

// Entry i is the line's y at x = i, clamped to 0..255 and rounded (halves to even). Ends closer than
// 0.001 in x are moved apart so that the line never stands upright.
TToneTable LineTable(TPointF p0, TPointF p1);

// Entry i = i + 5.1 v, evaluated as the exact fraction (10 i + 51 v) / 10 so that the halves of v = 5,
// 15, ... round to even as written rather than as the floating line happens to land.
TToneTable BrightnessTable(int value);
// Steeper (v > 0) or flatter (v < 0) about `mean`: a threshold at +50, every entry the mean at -50.
TToneTable ContrastTable(int value, double mean);
// (i / 255)^g * 255 with g from 3.333 at -50 through 1 at 0 to about 0.3 at +50.
TToneTable GammaTable(int value);

// The tables of a brightness, contrast or gamma setting; the means matter to contrast only. Saturation
// has no tables: it gives identity tables.
TToneTables AdjustmentTables(TAdjustmentType type, const TChannelValues& values, const TChannelMeans& means);

// Mean of each channel over a pfBGR24 window, summed in 64-bit integers; zeros for an empty window.
TChannelMeans ChannelMeans(const TQpPixels& source);
