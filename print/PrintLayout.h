#pragma once
// Where the image goes on the page, all in HiMetric (0.01 mm) on the physical paper: its natural size at
// its own resolution, its position and printed size, and the centring, fitting and scaling rules of the
// print form. No widgets and no printer, so the rules are tested on their own.

#include <cstdint>

// The paper and its printable area, in HiMetric.
struct TQpPrintPage
{
    int PaperWidth = 0;
    int PaperHeight = 0;
    int AreaLeft = 0, AreaTop = 0, AreaRight = 0, AreaBottom = 0;
};

class TQpPrintLayout
{
public:
    // Values typed into the form are held to +-100 m, so that no product overflows.
    static constexpr int kLimit = 10'000'000;

    // The natural size: pixels / dots per inch * 2540, rounded; a resolution below 1 counts as 96 and
    // the size is at least 1 so that every ratio with it is defined.
    void SetNaturalSize(int pixelWidth, int pixelHeight, int dpiX, int dpiY);
    int NaturalWidth() const { return m_naturalWidth; }
    int NaturalHeight() const { return m_naturalHeight; }

    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    // Left and top so that the image sits in the middle of the paper (halves toward zero).
    void Centre(const TQpPrintPage& page);
    // The largest size of the image's proportions inside the printable area made symmetric, centred in it.
    void ScaleToFit(const TQpPrintPage& page);
    // Width and height the natural size times the factor.
    void SetScale(double factor);
    // The other side follows in the natural proportions (integer multiply-divide, rounded).
    void SetWidth(int width);
    void SetHeight(int height);
    void SetLeft(int left) { Left = Clamp(left); }
    void SetTop(int top) { Top = Clamp(top); }
    // The printed size over the natural size along the longer natural side.
    double Scale() const;

    static int Clamp(std::int64_t value);

private:
    int m_naturalWidth = 1;
    int m_naturalHeight = 1;
};
