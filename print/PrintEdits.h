#pragma once
// What the print form's edits accept while typing and how they are tidied on leaving: numbers in the
// edit's unit, a sign only in the position edits, a percent sign only at the end of the scale.

#include <QChar>
#include <QLocale>
#include <QString>
#include <optional>

enum class TPrintEditKind
{
    Position, // Left, Top
    Size,     // Width, Height
    Scale,
};

// The character to insert for `typed` at `cursor`, or nothing when it is refused. "," and "." become the
// locale's decimal separator.
std::optional<QChar> FilterPrintEditKey(TPrintEditKind kind, const QString& text, int cursor, QChar typed,
                                        const QLocale& locale);
// The edit's number: "%" and a trailing separator ignored; nothing when it does not parse.
std::optional<double> ParsePrintEdit(const QString& text, const QLocale& locale);
// The text an edit gets back on leaving it: the number in the locale's format ("0" when it does not
// parse), and the scale with its "%".
QString TidyPrintEdit(TPrintEditKind kind, const QString& text, const QLocale& locale);

// Units of the unit lists, in their order: millimetre, centimetre, inch, point.
int UnitToHiMetric(int unit, double value);
double HiMetricToUnit(int unit, int value);
// "0.###" in the locale.
QString FormatUnitValue(double value, const QLocale& locale);
// "#.##%" of the factor times 100.
QString FormatScale(double factor, const QLocale& locale);
