#pragma once
// The arguments of one script line: a property bag whose keys are the positions 0, 1, 2, ... and whose
// values are 32-bit integers, doubles or strings (UTF-8). Script text is untrusted: a number that does
// not convert, overflows or is not finite is an error here, never a value that later overflows a cast.

#include "core/QpProperties.h"

#include <QString>
#include <cstdint>
#include <optional>

// The player's texts for bad arguments and for a directive that would queue too much.
inline const QString kDemoInvalidArguments = QStringLiteral("Invalid arguments.");
QString DemoTooManyLines();
QString DemoUnknownCommand(const QString& word);

// A whole token as a decimal integer with an optional sign; nothing when it is not one or overflows.
std::optional<std::int64_t> DemoDecimalInteger(QStringView token);

class TQpDemoScriptParams : public TQpProperties
{
public:
    TQpDemoScriptParams() = default;
    TQpDemoScriptParams(const TQpDemoScriptParams& other) : TQpProperties() { Assign(other); }
    TQpDemoScriptParams& operator=(const TQpDemoScriptParams& other)
    {
        Assign(other);
        return *this;
    }

    // Replaces the content with the values of an argument text. False, with the values read so far,
    // when a number does not convert (1-2, 1.2.3, 99999999999, 1E999).
    bool Parse(const QString& text);

    bool IsNumeric(int index) const;
    bool IsString(int index) const;
    // A numeric value as a double; nothing for strings and absent positions.
    std::optional<double> Number(int index) const;
    // A numeric value rounded to the nearest integer (ties to even) within [minimum, maximum]; nothing
    // when the value is not numeric, not finite or outside that range.
    std::optional<std::int64_t> Rounded(int index, std::int64_t minimum, std::int64_t maximum) const;
    // The value as text: a string as it stands, a number in decimal, "" when absent.
    QString Text(int index) const;
};
