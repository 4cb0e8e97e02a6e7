#pragma once

#include <cstdint>

namespace kalvora {

bool IsLeapYear(std::int32_t year);
// 0 for a month outside 1..12.
std::int32_t DaysInMonth(std::int32_t year, std::int32_t month);
bool IsValidDate(std::int32_t year, std::int32_t month, std::int32_t day);
// Days from the first date to the second by the Gregorian calendar, negative when the second
// lies before; -1 when either is not a date.
std::int32_t DaysBetween(std::int32_t y1, std::int32_t m1, std::int32_t d1, std::int32_t y2,
                         std::int32_t m2, std::int32_t d2);
// 0 = Sunday ... 6 = Saturday; -1 when not a date.
int Weekday(std::int32_t year, std::int32_t month, std::int32_t day);

} // namespace kalvora
