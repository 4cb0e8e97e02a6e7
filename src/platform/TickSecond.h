#pragma once

#include "platform/Clock.h"

#include <cstdint>

namespace kalvora {

// The tick count in whole seconds, truncated. Stored tick bases are signed 32-bit; every measured
// second is a difference of two of these, so the narrowing keeps differences right.
inline std::int32_t TickSecond(std::int64_t tickMs)
{
    return static_cast<std::int32_t>(tickMs / 1000);
}

inline std::int32_t TickSecond(Clock& clock)
{
    return TickSecond(clock.TickCountMs());
}

} // namespace kalvora
