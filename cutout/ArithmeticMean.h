#pragma once
// The separable box mean behind the blur effect. The grid holds the colours to average and, after
// Compute, their means; both are [x][y] grids of blue, green, red bytes, because the colours set are
// bytes and Get gives the mean only as bytes. The first pass's float intermediate lives in a small
// ring of columns per tile of rows and never as a whole grid. Owned by the marked region.

#include "imaging/HugePageAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class IProgressMeter;

class TArithmeticMean
{
public:
    // False (and an empty grid) when width x height entries cannot be held.
    bool SetSize(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Packed colour: red * 65536 + green * 256 + blue.
    void Set(int x, int y, std::uint32_t packedColor)
    {
        std::uint8_t* entry = &m_grid[Index(x, y)];
        entry[0] = static_cast<std::uint8_t>(packedColor & 0xFF);
        entry[1] = static_cast<std::uint8_t>((packedColor >> 8) & 0xFF);
        entry[2] = static_cast<std::uint8_t>((packedColor >> 16) & 0xFF);
    }
    // Column x's entries, Height() of them, blue, green, red each: Set without the packing, for whole
    // columns.
    std::uint8_t* Column(int x) { return &m_grid[Index(x, 0)]; }
    // Blue, green, red of the mean at (x, y), each clamped to 0..255 and rounded.
    void Get(int x, int y, std::uint8_t bgr[3]) const
    {
        const std::uint8_t* entry = &m_grid[Index(x, y)];
        bgr[0] = entry[0];
        bgr[1] = entry[1];
        bgr[2] = entry[2];
    }

    // Mean over the window of 2 * radius + 1 entries in each direction, clipped at the borders. Reports
    // width + height steps to the meter when one is set. Bands of rows run on the machine's cores with
    // the same result as one thread.
    void Compute(int radius);

    void SetProgressMeter(IProgressMeter* meter) { m_meter = meter; }

private:
    std::size_t Index(int x, int y) const
    {
        return (static_cast<std::size_t>(x) * static_cast<std::size_t>(m_height) +
                static_cast<std::size_t>(y)) *
               3;
    }
    // The means of rows [top, bottom) from m_grid into m_result, `tileRows` rows at a time, through a
    // ring of `slots` first-pass columns.
    void ComputeBand(std::ptrdiff_t radius, int top, int bottom, int tileRows, std::ptrdiff_t slots);

    THugeVector<std::uint8_t> m_grid;
    THugeVector<std::uint8_t> m_result;
    // The count of the clipped window at each position along y and along x.
    std::vector<float> m_countY;
    std::vector<float> m_countX;
    int m_width = 0;
    int m_height = 0;
    IProgressMeter* m_meter = nullptr; // not owned
};
