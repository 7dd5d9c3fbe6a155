/*
 * Turns the about window's row table into label rectangles. Positions and sizes that a row gives
 * in logo pixels are scaled to the background's width. Missing values come from the running
 * rectangle of the earlier rows or from the label's natural size. LinkHost cuts an address down to
 * its host part.
 */
#include "help/AboutLayout.h"

#include <cmath>

namespace velmora {
namespace {

int Scaled(int value, int backgroundWidth)
{
    // Rounded to nearest: 100 logo pixels on a 750-pixel background give 150.
    return static_cast<int>(std::nearbyint(static_cast<double>(value) * backgroundWidth / kLogoWidth));
}

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char(':') || c == QLatin1Char('\\');
}

} // namespace

std::vector<QRect> LayoutAboutLabels(const std::vector<TAboutRow>& rows,
                                     const std::vector<QSize>& naturalSizes, const TAboutMetrics& metrics,
                                     int backgroundWidth)
{
    std::vector<QRect> result;
    result.reserve(rows.size());
    // The running rectangle as left, top, right, bottom (right and bottom excluded).
    int left = 0, top = 0, right = 0, bottom = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TAboutRow& row = rows[i];
        const QSize natural = i < naturalSizes.size() ? naturalSizes[i] : QSize();
        // Spacing is added to the running bottom before the row is placed: 0.5 at a line height of
        // 16 adds 8 pixels.
        bottom += static_cast<int>(std::nearbyint(static_cast<double>(row.Spacing) * metrics.LineHeight));
        const bool sameLine = (row.Flags & kAboutSameLine) != 0;
        int x, y;
        if (sameLine) {
            // A same-line label sits one average character width right of its line so far and
            // shares its top. The running rectangle then grows to include it.
            x = right + metrics.AverageCharWidth;
            y = top;
        } else {
            // Zero means not given, so a new line keeps the previous left edge and goes two
            // external leadings below the previous bottom.
            x = row.Left ? Scaled(row.Left, backgroundWidth) : left;
            y = row.Top ? Scaled(row.Top, backgroundWidth) : bottom + 2 * metrics.ExternalLeading;
        }
        const int w = row.Width ? Scaled(row.Width, backgroundWidth) : natural.width();
        const int h = row.Height ? Scaled(row.Height, backgroundWidth) : natural.height();
        const QRect label(x, y, w, h);
        result.push_back(label);
        if (sameLine) {
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + w);
            bottom = std::max(bottom, y + h);
        } else {
            left = x;
            top = y;
            right = x + w;
            bottom = y + h;
        }
    }
    return result;
}

QString LinkHost(const QString& address)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    qsizetype start = colon < 0 ? 0 : colon + 1;
    // A port or path after the host ends it, since ':' and '/' are separators too.
    while (start < address.size() && IsSeparator(address[start]))
        ++start;
    qsizetype end = start;
    while (end < address.size() && !IsSeparator(address[end]))
        ++end;
    return address.mid(start, end - start);
}

} // namespace velmora
