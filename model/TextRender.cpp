/*
 * Picks a default face and draws text lines through Qt into a one-byte-a-pixel coverage mask. The
 * font comes from TTextFont, and the bitmap size is measured from its metrics and checked against
 * the limits. The text is drawn white on a black grayscale QImage whose rows are then copied into
 * the mask.
 */
#include "model/TextRender.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

QString DefaultTextFamily()
{
    const QStringList families = QFontDatabase::families();
    // Matching ignores case, but the name is returned as it is spelled here.
    for (const char* name : {"Times New Roman", "Veranda", "Arial", "Courier New"})
        if (families.contains(QLatin1String(name), Qt::CaseInsensitive))
            return QLatin1String(name);
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

bool RenderTextBitmap(const QStringList& lines, const TTextFont& textFont, TQpPixelMask& coverage,
                      std::string& error)
{
    coverage.Release();
    QFont font(textFont.Family);
    font.setPixelSize(
        std::max(1, static_cast<int>(std::nearbyint(std::clamp(textFont.PointSize, 1, 4000) * 96.0 / 72.0))));
    font.setBold(textFont.Bold);
    font.setItalic(textFont.Italic);
    font.setUnderline(textFont.Underline);
    font.setStrikeOut(textFont.StrikeOut);
    const QFontMetrics metrics(font);
    // The cell height of "Wy": ascent plus descent, whatever the glyphs.
    const int lineHeight = std::max(1, metrics.height());
    int last = -1;
    long long width = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // Empty lines add no width. Trailing ones add no height either, because the height stops
        // at the last non-empty line.
        if (lines[i].isEmpty())
            continue;
        last = i;
        width = std::max<long long>(width, metrics.horizontalAdvance(lines[i]));
    }
    if (last < 0 || width < 1)
        return true;
    const long long height = static_cast<long long>(last + 1) * lineHeight;
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxTextPixels) {
        error = "the text would be " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, more than can be drawn";
        return false;
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_Grayscale8);
    if (image.isNull() || !coverage.SetBounds(0, 0, image.width(), image.height())) {
        coverage.Release();
        error = "not enough memory to draw the text";
        return false;
    }
    image.fill(0);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // rows are read.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        for (int i = 0; i <= last; ++i)
            painter.drawText(0, i * lineHeight + metrics.ascent(), lines[i]);
    }
    // Copied row by row because QImage rows are padded to 4 bytes, while the mask's stride is its
    // width.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(coverage.Values + static_cast<std::size_t>(y) * coverage.Width, image.constScanLine(y),
                    static_cast<std::size_t>(coverage.Width));
    return true;
}
