#pragma once

#include <cstdint>

namespace kalvora {

// Every stored date-time of the system: six separate fields, never one timestamp.
struct ClockMark {
    std::int32_t Year = 0;
    std::int32_t Month = 0;
    std::int32_t Day = 0;
    std::int32_t Hour = 0;
    std::int32_t Minute = 0;
    std::int32_t Second = 0;

    friend bool operator==(const ClockMark&, const ClockMark&) = default;
};

inline bool SameDate(const ClockMark& a, const ClockMark& b)
{
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day;
}

} // namespace kalvora
