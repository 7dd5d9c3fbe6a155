/*
 * Provides message texts for playback errors, and a parser that turns a command's argument text
 * into numbered values: 32-bit integers, doubles and strings. Parse walks comma-separated tokens.
 * It picks quoted text, a number run, true/false or a bare word by each token's first character,
 * and stores the result through SetInteger, SetDouble or SetString at the next index. The
 * accessors read values back with conversions: Number widens integers to double, Rounded narrows
 * to a checked range, and Text renders numbers as strings.
 */
#include "demo/script/QpDemoScriptParams.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

QString DemoTooManyLines()
{
    return QStringLiteral("The repetition is too long.");
}

QString DemoUnknownCommand(const QString& word)
{
    return QStringLiteral("Unknown command: \"%1\"").arg(word);
}

namespace {

bool IsSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

bool IsNumberChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('E');
}

// from_chars takes no leading "+"; one is allowed before a digit or ".".
std::string_view WithoutPlus(std::string_view text)
{
    // Only one plus is stripped, and only before a non-sign: "+5" becomes "5", while "+-5" and
    // "++5" keep the plus and fail to convert.
    if (text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-')
        return text.substr(1);
    return text;
}

template <typename T> std::optional<T> Convert(std::string_view text)
{
    text = WithoutPlus(text);
    T value{};
    // The whole text must be consumed: "12a" stops early and gives nothing. An out-of-range value
    // such as "99999999999" as int32 also gives nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return std::nullopt;
    return value;
}

} // namespace

std::optional<std::int64_t> DemoDecimalInteger(QStringView token)
{
    // Characters outside Latin-1 become "?" and so fail to convert.
    const QByteArray bytes = token.toLatin1();
    return Convert<std::int64_t>(std::string_view(bytes.constData(), bytes.size()));
}

bool TQpDemoScriptParams::Parse(const QString& source)
{
    Clear();
    const QString text = source.trimmed();
    qsizetype pos = 0;
    const qsizetype size = text.size();
    auto skipSpaces = [&] {
        while (pos < size && IsSpace(text[pos]))
            ++pos;
    };
    // An empty or all-blank text succeeds with no value set after Clear.
    if (text.isEmpty())
        return true;
    for (std::uint32_t index = 0;; ++index) {
        skipSpaces();
        const QChar first = pos < size ? text[pos] : QChar();
        if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
            // A missing closing quote takes the rest of the text and ends parsing successfully.
            // The two characters "\n" become a newline, so 'a\nb' gives a two-line string.
            const qsizetype close = text.indexOf(first, pos + 1);
            const qsizetype end = close < 0 ? size : close;
            QString value = text.mid(pos + 1, end - pos - 1);
            value.replace(QLatin1String("\\n"), QLatin1String("\n"));
            SetString(index, value.toStdString());
            if (close < 0)
                return true;
            pos = close + 1;
        } else if (pos < size && IsNumberChar(first) && first != QLatin1Char('.') &&
                   first != QLatin1Char('E')) {
            const qsizetype start = pos;
            while (pos < size && IsNumberChar(text[pos]))
                ++pos;
            const QByteArray run = text.mid(start, pos - start).toLatin1();
            const std::string_view view(run.constData(), run.size());
            // A "." or "E" makes the run a double: "1.5E3" gives 1500, and "1E999" fails.
            // Otherwise the run must be a 32-bit integer, so "3000000000" or "1-2" fails the whole
            // parse.
            if (run.contains('.') || run.contains('E')) {
                const std::optional<double> value = Convert<double>(view);
                if (!value)
                    return false;
                SetDouble(index, *value);
            } else {
                const std::optional<std::int32_t> value = Convert<std::int32_t>(view);
                if (!value)
                    return false;
                SetInteger(index, *value);
            }
        } else if (QStringView(text).mid(pos).startsWith(QLatin1String("false"))) {
            SetInteger(index, 0);
            pos += 5;
        } else if (QStringView(text).mid(pos).startsWith(QLatin1String("true"))) {
            // True is stored as -1, all bits set, not 1.
            SetInteger(index, -1);
            pos += 4;
        } else {
            const qsizetype start = pos;
            // A bare word stops at a blank or comma. Between two commas, or after a trailing
            // comma, this stores an empty string.
            while (pos < size && !IsSpace(text[pos]) && text[pos] != QLatin1Char(','))
                ++pos;
            SetString(index, text.mid(start, pos - start).toStdString());
        }
        skipSpaces();
        // Anything but a comma after a token ends the parse successfully, and the rest is ignored:
        // "1 2" stores only 1.
        if (pos >= size || text[pos] != QLatin1Char(','))
            return true;
        ++pos;
    }
}

bool TQpDemoScriptParams::IsNumeric(int index) const
{
    const TQpPropertyValue value = GetValue(index);
    return std::holds_alternative<std::int32_t>(value) || std::holds_alternative<double>(value);
}

bool TQpDemoScriptParams::IsString(int index) const
{
    return std::holds_alternative<std::string>(GetValue(index));
}

std::optional<double> TQpDemoScriptParams::Number(int index) const
{
    const TQpPropertyValue value = GetValue(index);
    // An integer widens exactly to double, so 7 and 7.0 read alike.
    if (const auto* integer = std::get_if<std::int32_t>(&value))
        return *integer;
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    return std::nullopt;
}

std::optional<std::int64_t> TQpDemoScriptParams::Rounded(int index, std::int64_t minimum,
                                                         std::int64_t maximum) const
{
    const std::optional<double> number = Number(index);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // nearbyint follows the current rounding mode, which by default rounds ties to even: 2.5 gives
    // 2.
    const double rounded = std::nearbyint(*number);
    // Compared as doubles before any cast: a value beyond the range never reaches the conversion.
    if (std::fabs(rounded) >= 0x1p62 || rounded < static_cast<double>(minimum) ||
        rounded > static_cast<double>(maximum))
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

QString TQpDemoScriptParams::Text(int index) const
{
    const TQpPropertyValue value = GetValue(index);
    if (const auto* text = std::get_if<std::string>(&value))
        return QString::fromStdString(*text);
    if (const auto* integer = std::get_if<std::int32_t>(&value))
        return QString::number(*integer);
    // Shortest round-trip digits: 0.1 prints as "0.1" and 1500.0 as "1500".
    if (const auto* real = std::get_if<double>(&value))
        return QString::number(*real, 'g', QLocale::FloatingPointShortest);
    // A value of any other kind gives an empty text.
    return QString();
}
