// velmora_paste_timing REPEATS
// Draws a synthetic 2450 x 1633 object with a soft elliptic matte onto a 4240 x 2832 photo at the paste
// tool's commit quality (Hermite) REPEATS times and prints the fastest time in milliseconds; paste.sh
// sets it beside OpenCV doing the same placement.

#include "imaging/PasteRender.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    constexpr int kW = 2450, kH = 1633;
    TBGRWithAlpha object;
    if (!object.SetSize(kW, kH))
        return 1;
    for (int x = 0; x < kW; ++x)
        for (int y = 0; y < kH; ++y) {
            const double dx = (x - kW / 2.0) / (kW / 2.0);
            const double dy = (y - kH / 2.0) / (kH / 2.0);
            const double inside = (1.0 - (dx * dx + dy * dy)) * 40.0;
            const int alpha = inside <= 0 ? 0 : inside >= 1 ? 255 : int(inside * 255);
            object.SetPixel(x, y, std::uint32_t(x & 0xFF) | std::uint32_t(y & 0xFF) << 8 | 0x800000u,
                            std::uint8_t(alpha));
        }
    TQpPixelBuffer photo;
    if (!photo.SetFormatAndBounds(pfBGR24, {0, 0, 4240, 2832}))
        return 1;
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        std::memset(photo.Data, 0x60, std::size_t(photo.Stride) * photo.Height);
        const auto start = std::chrono::steady_clock::now();
        RenderPastedObject(photo, object, {800, 500, 800 + kW, 500 + kH}, 0, 2, photo.GetBounds());
        best = std::min(
            best,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::cout << best << '\n';
    return 0;
}
