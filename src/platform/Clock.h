#pragma once

#include "base/ClockMark.h"

#include <cstdint>

namespace kalvora {

// The local wall clock and the tick count, apart: the tick stands still during suspend.
class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockMark Now() = 0;
    // How far the wall clock is into its current second, 0..999 ms.
    virtual int WallMillisecond() = 0;
    // Milliseconds of CLOCK_MONOTONIC.
    virtual std::int64_t TickCountMs() = 0;
};

Clock& SystemClock();

} // namespace kalvora
