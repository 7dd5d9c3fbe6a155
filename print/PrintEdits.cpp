/*
 * Turns the print form's typed text into numbers and back. A key filter rules on each character
 * before the edit gets it, a parser reads what was typed, and the formatters write layout values
 * in the locale's style. UnitToHiMetric and HiMetricToUnit move lengths between the four units of
 * the unit lists and the layout's HiMetric, by list index. TidyPrintEdit parses and then formats,
 * so an edit the user leaves shows the same form as one the form fills in itself.
 */
#include "print/PrintEdits.h"

#include "core/QpMapMode.h"
#include "print/PrintLayout.h"

#include <algorithm>
#include <cmath>

std::optional<QChar> FilterPrintEditKey(TPrintEditKind kind, const QString& text, int cursor, QChar typed,
                                        const QLocale& locale)
{
    const bool atEnd = cursor >= text.size();
    const bool endsWithPercent = text.endsWith(QLatin1Char('%'));
    if (typed.isDigit()) {
        // Once the scale ends in "%", a digit typed at the end is refused: with "150%" and the
        // cursor after the sign, "5" does not go in, so the sign stays last.
        if (kind == TPrintEditKind::Scale && endsWithPercent && atEnd)
            return std::nullopt;
        return typed;
    }
    if (typed == QLatin1Char('%')) {
        // The percent sign goes in only once and only at the end of the scale. The other kinds
        // never take it.
        if (kind == TPrintEditKind::Scale && atEnd && !endsWithPercent)
            return typed;
        return std::nullopt;
    }
    if (typed == QLatin1Char(',') || typed == QLatin1Char('.')) {
        // Both keys stand for the locale's separator, so "." typed where the separator is ","
        // inserts ",". A separator longer than one character refuses both keys.
        const QString separator = locale.decimalPoint();
        // One separator, never first.
        if (cursor == 0 || separator.size() != 1 || text.contains(separator))
            return std::nullopt;
        return separator.front();
    }
    if (typed == QLatin1Char('-')) {
        // A sign goes in only at the very start of a position edit, and only if there is none yet.
        // Width, height and scale cannot go negative from the keyboard.
        if (kind == TPrintEditKind::Position && cursor == 0 && !text.startsWith(QLatin1Char('-')))
            return typed;
        return std::nullopt;
    }
    // Letters, spaces and every other printable character are refused.
    return std::nullopt;
}

std::optional<double> ParsePrintEdit(const QString& text, const QLocale& locale)
{
    QString number = text;
    // Every "%" is dropped, not only a trailing one.
    number.remove(QLatin1Char('%'));
    number = number.trimmed();
    if (number.endsWith(locale.decimalPoint()))
        number.chop(locale.decimalPoint().size());
    bool ok = false;
    const double value = locale.toDouble(number, &ok);
    // Infinity and NaN are refused as well as text that does not parse.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString TidyPrintEdit(TPrintEditKind kind, const QString& text, const QLocale& locale)
{
    // Text that does not parse tidies as 0. The scale is divided by 100 because FormatScale
    // multiplies by 100, so "150%" becomes 1.5 and then "150%" again. A zero scale comes back as a
    // bare "%".
    const double value = ParsePrintEdit(text, locale).value_or(0.0);
    if (kind == TPrintEditKind::Scale)
        return FormatScale(value / 100.0, locale);
    return FormatUnitValue(value, locale);
}

int UnitToHiMetric(int unit, double value)
{
    // Held to the layout's limits in the unit itself, so that the conversion never overflows.
    static constexpr double kPerUnit[4] = {100.0, 1000.0, 2540.0, 2540.0 / 72.0};
    // An index outside 0..3 uses the centimetre factor, which matches the switch's default below.
    const double perUnit = kPerUnit[unit >= 0 && unit < 4 ? unit : 1];
    // For millimetres the bound is 10,000,000 / 100 = 100,000 mm either way, so 250,000 typed
    // becomes 100,000 before conversion.
    value = std::clamp(value, -TQpPrintLayout::kLimit / perUnit, TQpPrintLayout::kLimit / perUnit);
    switch (unit) {
    case 0:
        return TQpPrintLayout::Clamp(TQpHiMetric::FromMillimetres(value));
    case 2:
        return TQpPrintLayout::Clamp(TQpHiMetric::FromInches(value));
    case 3:
        return TQpPrintLayout::Clamp(TQpHiMetric::FromPoints(value));
    default:
        return TQpPrintLayout::Clamp(TQpHiMetric::FromCentimetres(value));
    }
}

// Same unit mapping as UnitToHiMetric, with centimetres for any index outside the list.
double HiMetricToUnit(int unit, int value)
{
    switch (unit) {
    case 0:
        return TQpHiMetric::ToMillimetres(value);
    case 2:
        return TQpHiMetric::ToInches(value);
    case 3:
        return TQpHiMetric::ToPoints(value);
    default:
        return TQpHiMetric::ToCentimetres(value);
    }
}

QString FormatUnitValue(double value, const QLocale& locale)
{
    // Three decimals, then trailing zeros and a bare separator are dropped: 12.5 gives "12.500",
    // then "12.5", and 3 gives "3".
    QString text = locale.toString(value, 'f', 3);
    const QString separator = locale.decimalPoint();
    // Stripping only when a separator is present keeps the zeros of a whole number such as "100".
    if (text.contains(separator)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(separator))
            text.chop(separator.size());
    }
    // A tiny negative such as -0.0004 formats as "-0.000" and strips to "-0", which is shown as
    // "0".
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

QString FormatScale(double factor, const QLocale& locale)
{
    // The 'f' format always writes a separator here, so the zero stripping stops at it: 1.5 gives
    // "150.00", then "150.", then "150%".
    QString text = locale.toString(factor * 100.0, 'f', 2);
    const QString separator = locale.decimalPoint();
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(separator))
        text.chop(separator.size());
    // "#.##" shows no digit for 0.
    if (text == QStringLiteral("0") || text == QStringLiteral("-0") || text.isEmpty())
        text.clear();
    return text + QLatin1Char('%');
}
