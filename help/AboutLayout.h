#pragma once
// The about window's texts are laid out from a table over the logo picture. The arithmetic lives here,
// apart from the widgets, so that the window and its tests compute the same rectangles.

#include <QRect>
#include <QString>
#include <vector>

namespace velmora {

enum TAboutFlag : unsigned
{
    kAboutBold = 1,
    kAboutSameLine = 2,
    kAboutLink = 4,
    kAboutWordWrap = 8,
    kAboutRightAligned = 16,
    kAboutColon = 32,
    kAboutWhite = 64,
};

struct TAboutRow
{
    int TextId = 0; // a localised string, or 0 for the literal text
    QString Text;   // the literal text (the version, a link's address)
    unsigned Flags = 0;
    int Left = 0, Top = 0, Width = 0, Height = 0; // in logo pixels; 0 = not given
    float Spacing = 0;                            // extra space above, in line heights
    int Tab = -1;                                 // negative: on every tab
};

// The logo picture's width, the unit of the row positions.
constexpr int kLogoWidth = 500;
constexpr int kLogoHeight = 300;

struct TAboutMetrics
{
    int LineHeight = 0; // the first label's font height plus its external leading
    int ExternalLeading = 0;
    int AverageCharWidth = 0;
};

// The label rectangles for the rows, given each label's natural (automatic) size and the width of the
// background the logo is stretched over.
std::vector<QRect> LayoutAboutLabels(const std::vector<TAboutRow>& rows,
                                     const std::vector<QSize>& naturalSizes, const TAboutMetrics& metrics,
                                     int backgroundWidth);

// What a link label shows of its address: the host part, after the first ":" and any "/", ":" or "\",
// up to the next of them.
QString LinkHost(const QString& address);

} // namespace velmora
