#pragma once
// Draws the text tool's lines white on black at the chosen face, size and style into a coverage bitmap
// (one byte a pixel): the line height is the height of "Wy", the bitmap as high as the last non-empty
// line and as wide as the widest. Needs a GUI application (its font database); the command line makes an
// offscreen one for this.

#include "imaging/QpPixels.h"

#include <QString>
#include <QStringList>
#include <string>

struct TTextFont
{
    QString Family;
    int PointSize = 32; // at 96 dots per inch
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// The first of the usual faces the system has, else its general face.
QString DefaultTextFamily();

// More pixels than this in one text bitmap are refused.
constexpr long long kMaxTextPixels = 64LL * 1024 * 1024;

// On success `coverage` holds the drawing, 0 x 0 when every line is empty. False, with `coverage` empty
// and `error` saying why, when the bitmap would be larger than kMaxTextPixels or its sides than
// kMaxImageSide, or memory is short.
bool RenderTextBitmap(const QStringList& lines, const TTextFont& font, TQpPixelMask& coverage,
                      std::string& error);
