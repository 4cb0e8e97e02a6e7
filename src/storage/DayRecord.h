#pragma once

#include "base/ClockMark.h"

#include <array>
#include <cstdint>

namespace kalvora {

// One day of a record file (Kalvo.KVD).
struct DayRecord {
    std::int32_t Time = 0;
    std::int16_t Times = 0;
    std::array<std::int16_t, 24> Hour{};
    ClockMark Date;

    friend bool operator==(const DayRecord&, const DayRecord&) = default;
};

inline constexpr std::size_t kDayRecordSize = 78;

} // namespace kalvora
