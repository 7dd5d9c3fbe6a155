#pragma once
// Binary PPM (P6, 8 bits) in and out of a pixel window, for the timing programs of the comparisons: the
// bytes go through as they stand, so the channel order is whatever the comparing script wrote.

#include "imaging/QpPixels.h"

#include <fstream>
#include <string>

inline bool ReadPpm(const char* path, TQpPixelBuffer& pixels)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    if (!in || magic != "P6" || maximum != 255 || !pixels.SetFormatAndBounds(pfBGR24, {0, 0, width, height}))
        return false;
    for (int y = 0; y < height; ++y)
        in.read(reinterpret_cast<char*>(pixels.PixelPtr(0, y)), std::streamsize(width) * 3);
    return bool(in);
}

inline bool WritePpm(const char* path, const TQpPixels& pixels)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << pixels.Width << ' ' << pixels.Height << "\n255\n";
    for (int y = 0; y < pixels.Height; ++y)
        out.write(reinterpret_cast<const char*>(pixels.PixelPtr(0, y)), std::streamsize(pixels.Width) * 3);
    return bool(out);
}
