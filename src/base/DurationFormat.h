#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvora {

// A duration in six fields; a year counts 365 days, a month 31.
struct Duration {
    std::int32_t Years = 0;
    std::int32_t Months = 0;
    std::int32_t Days = 0;
    std::int32_t Hours = 0;
    std::int32_t Minutes = 0;
    std::int32_t Seconds = 0;
};

inline Duration SecondsDuration(std::int32_t seconds)
{
    Duration d;
    d.Seconds = seconds;
    return d;
}

// The duration in seconds, held at the limits of 32 bits rather than wrapping.
std::int32_t DurationSeconds(const Duration& duration);

// Expands the info-caption template: "\sec" "\min" "\hou" "\day" totals, "#Sec" "#Min" "#Hou"
// "#day" "#Day" "#DAY" "#mon" "#yea" parts, "&065" character codes, "\\\\" "####" "&&&&" escapes.
std::string FormatDuration(const Duration& duration, std::string_view templateText);

} // namespace kalvora
