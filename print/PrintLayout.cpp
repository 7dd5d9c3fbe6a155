/*
 * Implements the print layout's arithmetic, all in HiMetric. Every setter passes its result
 * through Clamp, so Left, Top, Width and Height stay within ±kLimit, and sums and products of them
 * are formed in 64 bits or doubles before clamping. The natural size is at least 1 on each side.
 * It is the divisor in SetWidth, SetHeight and Scale, and those use whatever natural size was last
 * set.
 */
#include "print/PrintLayout.h"

#include <algorithm>
#include <cmath>

namespace {

int Natural(int pixels, int dpi)
{
    if (dpi < 1)
        dpi = 96;
    // 1200 pixels at 300 dpi give 4 inches, which is 10,160. Negative pixels count as 0, and the
    // result is then raised to 1.
    const double value = std::nearbyint(static_cast<double>(std::max(pixels, 0)) / dpi * 2540.0);
    // The double is cut to kLimit before the cast, so a huge pixel count cannot overflow the int.
    return std::clamp(static_cast<int>(std::min(value, double{TQpPrintLayout::kLimit})), 1,
                      TQpPrintLayout::kLimit);
}

// a * b / c in 64 bits, rounded half away from zero as the platform's multiply-divide does.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c)
{
    // Both factors are clamped layout values of at most 10,000,000, so the product stays near
    // 1e14, well inside 64 bits. The divisor is a natural size, never below 1.
    const std::int64_t product = a * b;
    const std::int64_t half = c / 2;
    // 15 / 2 gives 8 and -15 / 2 gives -8: the half is added away from zero before truncation.
    return product >= 0 ? (product + half) / c : (product - half) / c;
}

int RoundClamped(double value)
{
    // NaN is not below zero, so it becomes +kLimit.
    if (!std::isfinite(value))
        return value < 0 ? -TQpPrintLayout::kLimit : TQpPrintLayout::kLimit;
    return TQpPrintLayout::Clamp(static_cast<std::int64_t>(
        std::nearbyint(std::clamp(value, -double{TQpPrintLayout::kLimit}, double{TQpPrintLayout::kLimit}))));
}

} // namespace

int TQpPrintLayout::Clamp(std::int64_t value)
{
    // Narrows a 64-bit intermediate into the int range that the layout's fields keep.
    return static_cast<int>(std::clamp<std::int64_t>(value, -kLimit, kLimit));
}

void TQpPrintLayout::SetNaturalSize(int pixelWidth, int pixelHeight, int dpiX, int dpiY)
{
    m_naturalWidth = Natural(pixelWidth, dpiX);
    m_naturalHeight = Natural(pixelHeight, dpiY);
}

void TQpPrintLayout::Centre(const TQpPrintPage& page)
{
    // Working in 64 bits keeps the difference from overflowing. Integer division halves toward
    // zero, so paper 21,000 and width 10,000 give left 5,500.
    Left = Clamp((std::int64_t{page.PaperWidth} - Width) / 2);
    Top = Clamp((std::int64_t{page.PaperHeight} - Height) / 2);
}

void TQpPrintLayout::ScaleToFit(const TQpPrintPage& page)
{
    // Paper 21,000 with area 500..20,000 has margins 500 and 1,000. The right one is not smaller,
    // so left becomes 1,000 and the area is 1,000..20,000.
    int left = page.AreaLeft, top = page.AreaTop, right = page.AreaRight, bottom = page.AreaBottom;
    // Equal margins on both sides: the wider one is narrowed to the other's width.
    if (page.PaperWidth - right < left)
        right = page.PaperWidth - left;
    else
        left = page.PaperWidth - right;
    if (page.PaperHeight - bottom < top)
        bottom = page.PaperHeight - top;
    else
        top = page.PaperHeight - bottom;
    // At least 1, so a degenerate printable area still gives a finite factor.
    const double areaWidth = std::max(right - left, 1);
    const double areaHeight = std::max(bottom - top, 1);
    // A size typed down to 0 has no proportions left: the natural ones stand in.
    const bool sized = Width > 0 && Height > 0;
    const double imageWidth = sized ? Width : m_naturalWidth;
    const double imageHeight = sized ? Height : m_naturalHeight;
    // The smaller ratio wins. A 10,160 × 5,080 image in a 19,000 × 27,000 area takes 19,000 /
    // 10,160 ≈ 1.87, which gives 19,000 × 9,500.
    const double factor = std::min(areaHeight / imageHeight, areaWidth / imageWidth);
    Width = RoundClamped(imageWidth * factor);
    Height = RoundClamped(imageHeight * factor);
    // Centred in the symmetric area, not on the paper, so a fitted image sits between equal
    // margins.
    Left = Clamp(left + (static_cast<std::int64_t>(areaWidth) - Width) / 2);
    Top = Clamp(top + (static_cast<std::int64_t>(areaHeight) - Height) / 2);
}

void TQpPrintLayout::SetScale(double factor)
{
    // Scale 0.5 on a natural 10,160 × 5,080 gives 5,080 × 2,540. The product is rounded and
    // clamped.
    Width = RoundClamped(m_naturalWidth * factor);
    Height = RoundClamped(m_naturalHeight * factor);
}

void TQpPrintLayout::SetWidth(int width)
{
    Width = Clamp(width);
    // Width 5,000 on a natural 10,160 × 5,080 gives height 5,000 × 5,080 / 10,160 = 2,500.
    Height = Clamp(MulDiv(Width, m_naturalHeight, m_naturalWidth));
}

void TQpPrintLayout::SetHeight(int height)
{
    Height = Clamp(height);
    Width = Clamp(MulDiv(Height, m_naturalWidth, m_naturalHeight));
}

double TQpPrintLayout::Scale() const
{
    // On a tie (a square image) the height ratio is used.
    return m_naturalHeight >= m_naturalWidth ? static_cast<double>(Height) / m_naturalHeight
                                             : static_cast<double>(Width) / m_naturalWidth;
}
