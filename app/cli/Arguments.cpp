/*
 * Parses a subcommand's arguments in one left-to-right pass inside the constructor, keeping
 * positional arguments in order and option values in a map. The first error is stored and ends
 * parsing, so later arguments stay unread. Value and Int read that map afterwards, and Int checks
 * its text with ParseInt. The free parsers accept a string only when all of it forms a number in
 * the given range.
 */
#include "app/cli/Arguments.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace cli {

namespace {
bool Contains(std::initializer_list<const char*> names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}
} // namespace

TArguments::TArguments(const CommandArgs& args, std::initializer_list<const char*> valueOptions,
                       std::initializer_list<const char*> flagOptions)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "--" alone, "-x" and negative numbers such as "-5" all count as positional.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            m_positional.push_back(arg);
            continue;
        }
        const std::string name = arg.substr(2);
        // Any repeat fails, a repeated flag included, since flags are stored in the same map.
        if (m_values.count(name)) {
            m_error = "option --" + name + " given twice";
            return;
        }
        if (Contains(flagOptions, name)) {
            // A flag's value is empty, so Value cannot tell it from an absent option; use Has.
            m_values[name] = "";
        } else if (Contains(valueOptions, name)) {
            if (i + 1 >= args.size()) {
                m_error = "option --" + name + " needs a value";
                return;
            }
            // The next argument is taken even if it starts with "--": "--out --x" sets out to
            // "--x".
            m_values[name] = args[++i];
        } else {
            m_error = "unknown option --" + name;
            return;
        }
    }
}

std::string TArguments::Value(const std::string& name) const
{
    const auto it = m_values.find(name);
    return it == m_values.end() ? std::string() : it->second;
}

bool TArguments::Int(const std::string& name, int low, int high, int& out, std::string& error,
                     bool required) const
{
    if (!Has(name)) {
        if (required)
            error = "missing --" + name;
        // An optional missing option succeeds and leaves both out and error untouched.
        return !required;
    }
    if (!ParseInt(Value(name), low, high, out)) {
        error = "--" + name + " must be a whole number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not \"" + Value(name) + "\"";
        return false;
    }
    return true;
}

bool ParseInt(const std::string& text, int low, int high, int& out)
{
    // strtoll would skip leading spaces, so the first character is checked here: " 5" fails.
    if (text.empty() || std::strchr("+-0123456789", text[0]) == nullptr)
        return false;
    // errno is cleared so that an overflow (ERANGE) from this call is seen.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // end must reach the text's end, so "12a" fails. The range is checked on the long long before
    // narrowing, so the cast keeps the value.
    if (errno != 0 || end != text.c_str() + text.size() || value < low || value > high)
        return false;
    out = int(value);
    return true;
}

bool ParseNumber(const std::string& text, double low, double high, double& out)
{
    if (text.empty() || std::strchr("+-.0123456789", text[0]) == nullptr)
        return false;
    // from_chars does not take a leading '+', so it is skipped here.
    const char* first = text.c_str() + (text[0] == '+' ? 1 : 0);
    const char* last = text.c_str() + text.size();
    double value = 0;
    // chars_format::fixed rejects exponents such as "1e3", and from_chars ignores the locale.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc() || end != last || !std::isfinite(value) || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool ParseIntList(const std::string& text, std::size_t count, std::vector<int>& out)
{
    std::vector<int> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        int value = 0;
        // When no comma is left, comma - start reaches past the end, so substr takes the rest.
        // Empty pieces fail ParseInt, so "1,,2" and "1,2," are rejected.
        if (!ParseInt(text.substr(start, comma - start), -2147483647 - 1, 2147483647, value))
            return false;
        values.push_back(value);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // On a wrong count, out is left unchanged.
    if (values.size() != count)
        return false;
    out = std::move(values);
    return true;
}

} // namespace cli
