#pragma once

#include "base/ClockMark.h"

#include <cstdint>

namespace kalvora {

// The live counters of the measurement tick, as one running copy hands them to another
// through Public.ini. All tick values are in whole tick seconds.
struct TickCounters {
    std::int32_t SecondInTime = 0;
    std::int32_t MinuteInTime = 0;
    std::int32_t HourInTime = 0;
    std::int32_t DayInTime = 0;
    std::int32_t SystemInTime = 0;
    ClockMark Save; // the last wall-clock instant the tick took into account
    std::int32_t MinusSecond = 0;
    bool InputedPassWord = false;

    friend bool operator==(const TickCounters&, const TickCounters&) = default;
};

} // namespace kalvora
