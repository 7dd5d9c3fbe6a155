// velmora_boxmean_timing IN.ppm OUT.ppm RADIUS REPEATS
// Reads a binary PPM (P6, 8 bits), computes the blur effect's box mean of RADIUS over it REPEATS times,
// prints the fastest time in milliseconds and writes the means. Filling the grid is not timed: the
// marked region does it while it walks the photo's columns anyway.

#include "bench/compare/Ppm.h"
#include "cutout/ArithmeticMean.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: velmora_boxmean_timing IN.ppm OUT.ppm RADIUS REPEATS\n";
        return 2;
    }
    TQpPixelBuffer pixels;
    if (!ReadPpm(argv[1], pixels)) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    const int radius = std::atoi(argv[3]);
    const int repeats = std::max(1, std::atoi(argv[4]));
    TArithmeticMean mean;
    if (!mean.SetSize(pixels.Width, pixels.Height)) {
        std::cerr << "out of memory\n";
        return 1;
    }
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        for (int x = 0; x < pixels.Width; ++x)
            for (int y = 0; y < pixels.Height; ++y) {
                const std::uint8_t* p = pixels.PixelPtr(x, y);
                mean.Set(x, y, (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]);
            }
        const auto start = std::chrono::steady_clock::now();
        mean.Compute(radius);
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    for (int x = 0; x < pixels.Width; ++x)
        for (int y = 0; y < pixels.Height; ++y)
            mean.Get(x, y, pixels.PixelPtr(x, y));
    std::printf("%.2f\n", best);
    return WritePpm(argv[2], pixels) ? 0 : 1;
}
