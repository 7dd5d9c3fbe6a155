/*
 * Builds 256-entry byte tables that map a channel level to an adjusted level. Each builder first
 * clamps its slider value. Brightness computes exact rounded offsets, contrast reduces to two end
 * points passed to LineTable, and gamma evaluates a power curve. AdjustmentTables fills red, green
 * and blue separately, and ChannelMeans supplies the means that contrast pivots on.
 */
#include "imaging/AdjustmentTables.h"

#include <algorithm>
#include <cmath>

namespace {

// A slider value of 80 is treated as 50, and -80 as -50.
int ClampValue(int value)
{
    return std::clamp(value, kAdjustmentMin, kAdjustmentMax);
}

// Entry i holds i, so the table leaves a channel unchanged.
TToneTable IdentityTable()
{
    TToneTable table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return table;
}

} // namespace

TToneTable LineTable(TPointF p0, TPointF p1)
{
    if (std::fabs(p1.X - p0.X) <= 0.001)
        p1.X = p0.X + 0.001;
    const TLine line = *TLine::Through(p0, p1);
    TToneTable table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = ClampToByte(line.YAt(i));
    return table;
}

TToneTable BrightnessTable(int value)
{
    const int v = ClampValue(value);
    TToneTable table{};
    for (int i = 0; i < 256; ++i) {
        // Tenths, rounded to the nearest whole with halves to even; floor division keeps negatives right.
        const int tenths = 10 * i + 51 * v;
        // Rounds toward minus infinity: for i = 0 and v = -1 the tenths are -51, so whole is -6
        // and rest is 9, which rounds up to -5, the nearest whole to -5.1.
        int whole = tenths >= 0 ? tenths / 10 : -((-tenths + 9) / 10);
        const int rest = tenths - whole * 10;
        // For v = 5, i = 0 gives 255 tenths and an odd whole of 25, so the entry is 26; i = 1
        // gives 265 and an even 26, which stays 26.
        if (rest > 5 || (rest == 5 && (whole & 1) != 0))
            ++whole;
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(whole, 0, 255));
    }
    return table;
}

TToneTable ContrastTable(int value, double mean)
{
    const int v = ClampValue(value);
    // At v = 25 and mean 128, s is 127.5, so the positive branch's ends fall at x = 64 and x =
    // 191.5, a slope of 2.
    const double s = v * 255.0 / 50; // v / (50 / 255)
    const double b = std::clamp(mean, 0.0, 255.0);
    if (v >= 0)
        return LineTable({s * b / 255, 0}, {255 - s * (255 - b) / 255, 255});
    const double a = -s;
    return LineTable({0, a * b / 255}, {255, 255 - a * (255 - b) / 255});
}

TToneTable GammaTable(int value)
{
    const int v = ClampValue(value);
    // At v = 25, g is about 0.65, which lifts the mid-tones; at v = -25, g is about 2.17, which
    // darkens them.
    const double g = v > 0 ? 1 - v * 0.69996999699969997 / 50 : 1 - v * 2.333 / 50;
    TToneTable table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = ClampToByte(std::pow(i / 255.0, g) * 255);
    return table;
}

TToneTables AdjustmentTables(TAdjustmentType type, const TChannelValues& values, const TChannelMeans& means)
{
    TToneTables tables;
    switch (type) {
    case TAdjustmentType::Brightness:
        tables = {BrightnessTable(values.Red), BrightnessTable(values.Green), BrightnessTable(values.Blue)};
        break;
    case TAdjustmentType::Contrast:
        tables = {ContrastTable(values.Red, means.Red), ContrastTable(values.Green, means.Green),
                  ContrastTable(values.Blue, means.Blue)};
        break;
    case TAdjustmentType::Gamma:
        tables = {GammaTable(values.Red), GammaTable(values.Green), GammaTable(values.Blue)};
        break;
    case TAdjustmentType::Saturation:
        tables = {IdentityTable(), IdentityTable(), IdentityTable()};
        break;
    }
    // A type outside the four cases leaves all three tables filled with zeros.
    return tables;
}

TChannelMeans ChannelMeans(const TQpPixels& source)
{
    if (source.Format != pfBGR24 || source.Width < 1 || source.Height < 1 || !source.Data)
        return {};
    std::uint64_t sums[3] = {0, 0, 0};
    for (int y = 0; y < source.Height; ++y) {
        const std::uint8_t* p = source.PixelPtr(source.Left, source.Top + y);
        // A row's sums fit 32 bits (32767 * 255); the image's need 64.
        std::uint32_t row[3] = {0, 0, 0};
        for (int x = 0; x < source.Width; ++x, p += 3) {
            row[0] += p[0];
            row[1] += p[1];
            row[2] += p[2];
        }
        for (int c = 0; c < 3; ++c)
            sums[c] += row[c];
    }
    const double count = static_cast<double>(source.Width) * static_cast<double>(source.Height);
    // The sums follow the buffer's blue, green, red byte order, so they are read in reverse to
    // fill Red, Green and Blue; the count is a double product, so large sizes cannot overflow int.
    return {static_cast<double>(sums[2]) / count, static_cast<double>(sums[1]) / count,
            static_cast<double>(sums[0]) / count};
}
