// velmora_rotation_timing IN.ppm OUT.ppm FILTER DEGREES REPEATS
// Reads a binary PPM (P6, 8 bits), turns it REPEATS times by DEGREES with filter FILTER of the resampling
// table, prints the fastest time in milliseconds and writes the turned picture. The channel order does
// not matter to the filters. The render takes every core (ParallelBands has no thread limit).

#include "bench/compare/Ppm.h"
#include "imaging/FreeRotation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::cerr << "usage: velmora_rotation_timing IN.ppm OUT.ppm FILTER DEGREES REPEATS\n";
        return 2;
    }
    TQpPixelBuffer source;
    if (!ReadPpm(argv[1], source)) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    const int filter = std::atoi(argv[3]);
    const long double theta = std::strtold(argv[4], nullptr) * std::numbers::pi_v<long double> / 180;
    const int repeats = std::max(1, std::atoi(argv[5]));
    double best = 1e300;
    TQpPixelBuffer result;
    for (int i = 0; i < repeats; ++i) {
        // A fresh destination each time: allocating the turned picture is part of the work.
        TQpPixelBuffer dest;
        std::vector<std::uint8_t> uncovered;
        const auto start = std::chrono::steady_clock::now();
        const bool done = RenderRotation(source, theta, filter, dest, uncovered);
        const auto stop = std::chrono::steady_clock::now();
        if (!done) {
            std::cerr << "rotation failed\n";
            return 1;
        }
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
        result = std::move(dest);
    }
    std::printf("%.2f\n", best);
    return WritePpm(argv[2], result) ? 0 : 1;
}
