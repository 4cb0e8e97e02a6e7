#pragma once

#include "base/ClockMark.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kalvora {

// A uniform draw from [0, 1). Passed in so that prophecies can be replayed in tests.
using UniformRandom = std::function<float()>;

// The program's source: a Mersenne Twister seeded once.
UniformRandom MakeUniformRandom(std::uint32_t seed);

// The hour milestone after `hours`: 50, 100, 500, 777, 999, 1000, 5000, 9999, 10000, then
// every 1000 hours (held at the 32-bit limit).
std::int32_t NextMilestoneHours(std::int32_t hours);

// The congratulation for passing `hours`; `days` since the unit's measurement start only
// matters between 100 and 499 hours.
std::string MilestoneMessage(std::int32_t hours, std::int32_t days);

// "春", "夏", "秋" or "冬" for a month 1..12.
std::string_view SeasonWord(std::int32_t month);

// Start-up text number `index`; from 50 on a prophecy drawn from `random`. A negative index
// (a damaged counter) has no greeting and gives an empty text.
std::string GreetingOfTheDay(std::int32_t index, const ClockMark& now, const UniformRandom& random);

// One comma-terminated item of `list` chosen by one draw of `random`. Text after the last
// comma is never chosen; a list without commas gives an empty text.
std::string PickRandomItem(std::string_view list, const UniformRandom& random);

} // namespace kalvora
