#include "base/ValueText.h"

#include "base/AsciiText.h"
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace kalvora {
namespace {

std::string_view TrimBlanks(std::string_view text)
{
    return TrimChars(text, " \t");
}

// A plain decimal number: sign, digits, optional point and digits, optional exponent.
bool ParseNumber(std::string_view text, double& value)
{
    text = TrimBlanks(text);
    if (text.empty())
        return false;
    // from_chars takes a "-" but no "+"; one sign only, so "+-7" is no number.
    if (text.front() == '+' && text.size() > 1 && text[1] != '-')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

template <typename T> Result<T> ParseInteger(std::string_view text)
{
    double value = 0;
    if (!ParseNumber(text, value))
        return Fail(kCodeBadValue, "型が一致しません。");
    const double rounded = std::nearbyint(value); // half to even in the default rounding mode
    if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<T>::max()))
        return Fail(6, "オーバーフローしました。");
    return static_cast<T>(rounded);
}

} // namespace

Result<std::int16_t> ParseInt16Text(std::string_view text)
{
    return ParseInteger<std::int16_t>(text);
}

Result<std::int32_t> ParseInt32Text(std::string_view text)
{
    return ParseInteger<std::int32_t>(text);
}

Result<float> ParseSingleText(std::string_view text)
{
    double value = 0;
    if (!ParseNumber(text, value))
        return Fail(kCodeBadValue, "型が一致しません。");
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return Fail(6, "オーバーフローしました。");
    return static_cast<float>(value);
}

Result<bool> ParseBoolText(std::string_view text)
{
    const std::string_view t = TrimBlanks(text);
    if (EqualsIgnoringAsciiCase(t, "True"))
        return true;
    if (EqualsIgnoringAsciiCase(t, "False"))
        return false;
    double value = 0;
    if (!ParseNumber(t, value))
        return Fail(kCodeBadValue, "型が一致しません。");
    return value != 0.0;
}

std::string BoolText(bool value)
{
    return value ? "True" : "False";
}

std::string SingleText(float value)
{
    char buffer[32];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, ptr);
}

std::int32_t LeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{1} << 32)
            break;
    }
    if (negative)
        value = -value;
    // The profile functions hand back 32 bits.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

Error BadValue(std::string_view section, std::string_view key, std::string_view text)
{
    return Error{kCodeBadValue, "設定値を読めません: [" + std::string(section) + "] " +
                                    std::string(key) + " = \"" + std::string(text) + "\""};
}

} // namespace kalvora
