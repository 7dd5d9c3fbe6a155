// velmora_adjustment_timing IN.ppm OUT_TABLES.ppm OUT_SATURATION.ppm REPEATS
// Reads a binary PPM (P6, 8 bits, taken as blue-green-red like the program's pixels), runs the gamma
// tone-table pass (red +20, green -10, blue +35) and the saturation pass (red +30, green -20, blue +45)
// REPEATS times each, on one thread and on the banded threads, and prints the fastest times in
// milliseconds: tables 1 thread, tables threaded, saturation 1 thread, saturation threaded. Writes both
// results so that the comparison can check them.

#include "bench/compare/Ppm.h"
#include "imaging/Adjustment.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

namespace {

double Fastest(int repeats, const std::function<void()>& action)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        action();
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: velmora_adjustment_timing IN.ppm OUT_TABLES.ppm OUT_SATURATION.ppm REPEATS\n";
        return 2;
    }
    TQpPixelBuffer source, tones, saturated;
    if (!ReadPpm(argv[1], source) || !tones.SetFormatAndBounds(pfBGR24, source.GetBounds()) ||
        !saturated.SetFormatAndBounds(pfBGR24, source.GetBounds())) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    const int repeats = std::max(1, std::atoi(argv[4]));
    const TToneTables tables = AdjustmentTables(TAdjustmentType::Gamma, {20, -10, 35}, {});
    const TChannelValues values{30, -20, 45};
    const double tablesOne = Fastest(repeats, [&] { ApplyToneTables(source, tones, tables, false); });
    const double tablesAll = Fastest(repeats, [&] { ApplyToneTables(source, tones, tables, true); });
    const double saturationOne =
        Fastest(repeats, [&] { ApplySaturation(source, saturated, values, nullptr, false); });
    const double saturationAll =
        Fastest(repeats, [&] { ApplySaturation(source, saturated, values, nullptr, true); });
    std::printf("%.2f %.2f %.2f %.2f\n", tablesOne, tablesAll, saturationOne, saturationAll);
    return WritePpm(argv[2], tones) && WritePpm(argv[3], saturated) ? 0 : 1;
}
