#include "stats/TimeCalculator.h"

#include "stats/NumberBoxText.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace kalvora {
namespace {

constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

// One step of the sum: the part rounded half to even and added, nullopt beyond 32 bits.
std::optional<std::int64_t> AddRounded(std::int64_t sum, double part)
{
    const double rounded = std::nearbyint(part);
    if (!std::isfinite(rounded) || std::fabs(rounded) > 1e12)
        return std::nullopt;
    const std::int64_t total = sum + static_cast<std::int64_t>(rounded);
    if (total < kMin32 || total > kMax32)
        return std::nullopt;
    return total;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

std::string SingleGeneralText(float value)
{
    if (value == 0.0F)
        return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
    return buffer;
}

std::optional<std::int32_t> CalculatorSeconds(std::string_view hours, std::string_view minutes,
                                              std::string_view seconds)
{
    std::optional<std::int64_t> total = AddRounded(0, BoxValue(hours) * 3600.0);
    if (total)
        total = AddRounded(*total, BoxValue(minutes) * 60.0);
    if (total)
        total = AddRounded(*total, BoxValue(seconds));
    if (!total)
        return std::nullopt;
    return static_cast<std::int32_t>(*total);
}

std::string CalculatorAnswer(std::int32_t total, CalculatorUnits units)
{
    const std::int64_t c = total;
    std::string answer;
    if (units.hours) {
        float hours = static_cast<float>(c) / 3600.0F;
        if (units.minutes || units.seconds)
            hours = std::floor(hours);
        answer += SingleGeneralText(hours) + "時間";
    }
    if (units.minutes) {
        if (units.hours)
            answer += std::to_string((c / 60) % 60);
        else if (units.seconds)
            answer += std::to_string(FloorDiv(c, 60));
        else
            answer += SingleGeneralText(static_cast<float>(c) / 60.0F);
        answer += "分";
    }
    if (units.seconds) {
        const std::int64_t s = units.minutes ? c % 60 : units.hours ? c % 3600 : c;
        answer += std::to_string(s) + "秒";
    }
    return answer;
}

std::string CalculatorAnswer(std::string_view hours, std::string_view minutes,
                             std::string_view seconds, CalculatorUnits units)
{
    const std::optional<std::int32_t> total = CalculatorSeconds(hours, minutes, seconds);
    if (!total)
        return {};
    return CalculatorAnswer(*total, units);
}

} // namespace kalvora
