#include "base/Calendar.h"

namespace kalvora {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d)
{
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

bool IsLeapYear(std::int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int32_t DaysInMonth(std::int32_t year, std::int32_t month)
{
    static constexpr std::int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(std::int32_t year, std::int32_t month, std::int32_t day)
{
    return year >= 1 && year <= 9999 && day >= 1 && day <= DaysInMonth(year, month);
}

std::int32_t DaysBetween(std::int32_t y1, std::int32_t m1, std::int32_t d1, std::int32_t y2,
                         std::int32_t m2, std::int32_t d2)
{
    if (!IsValidDate(y1, m1, d1) || !IsValidDate(y2, m2, d2))
        return -1;
    return static_cast<std::int32_t>(DaysFromCivil(y2, m2, d2) - DaysFromCivil(y1, m1, d1));
}

int Weekday(std::int32_t year, std::int32_t month, std::int32_t day)
{
    if (!IsValidDate(year, month, day))
        return -1;
    const std::int64_t days = DaysFromCivil(year, month, day); // 1970-01-01 was a Thursday
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

} // namespace kalvora
