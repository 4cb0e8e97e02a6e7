#include "stats/NumberBoxText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kalvora {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::int64_t Held(double value, std::int64_t low, std::int64_t high)
{
    if (std::isnan(value))
        return std::clamp<std::int64_t>(0, low, high);
    if (value <= static_cast<double>(low))
        return low;
    if (value >= static_cast<double>(high))
        return high;
    return static_cast<std::int64_t>(value);
}

} // namespace

double BoxValue(std::string_view text)
{
    // Blanks inside the number are skipped too, as the old reader did ("1 2" is 12).
    std::string number;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        number += text[i++];
    bool digits = false;
    for (skipBlanks(); i < text.size() && IsDigit(text[i]); skipBlanks()) {
        number += text[i++];
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        for (skipBlanks(); i < text.size() && IsDigit(text[i]); skipBlanks()) {
            number += text[i++];
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+'))
            exponent += text[j++];
        bool expDigits = false;
        for (; j < text.size() && IsDigit(text[j]); ++j) {
            exponent += text[j];
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    return std::strtod(number.c_str(), nullptr);
}

std::int64_t RoundedInto(double value, std::int64_t low, std::int64_t high)
{
    // nearbyint rounds half to even in the default rounding mode.
    return Held(std::isfinite(value) ? std::nearbyint(value) : value, low, high);
}

std::int64_t TruncatedInto(double value, std::int64_t low, std::int64_t high)
{
    return Held(std::isfinite(value) ? std::trunc(value) : value, low, high);
}

std::string GeneralNumberText(double value)
{
    if (value == 0.0)
        return "0"; // no "-0"
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return "0";
    return std::string(buffer, end);
}

} // namespace kalvora
