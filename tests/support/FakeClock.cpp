#include "support/FakeClock.h"

namespace kalvora::test {
namespace {

// Proleptic Gregorian calendar on days since 1970-01-01 (H. Hinnant's algorithms), so any
// distance rolls over months, leap days and years without a loop.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

ClockMark MarkFromSeconds(std::int64_t seconds)
{
    const std::int64_t days = FloorDiv(seconds, 86400);
    const std::int64_t ofDay = seconds - days * 86400;

    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    return ClockMark{static_cast<std::int32_t>(year),
                     static_cast<std::int32_t>(month),
                     static_cast<std::int32_t>(day),
                     static_cast<std::int32_t>(ofDay / 3600),
                     static_cast<std::int32_t>(ofDay / 60 % 60),
                     static_cast<std::int32_t>(ofDay % 60)};
}

std::int64_t SecondsOf(const ClockMark& mark)
{
    return DaysFromCivil(mark.Year, mark.Month, mark.Day) * 86400 + mark.Hour * 3600 +
           mark.Minute * 60 + mark.Second;
}

} // namespace

FakeClock::FakeClock(ClockMark now, std::int64_t tickMs) : m_now(now), m_tickMs(tickMs) {}

void FakeClock::SetNow(ClockMark now, int millisecond)
{
    m_now = now;
    m_wallMs = millisecond;
}

void FakeClock::AdvanceMs(std::int64_t ms)
{
    m_tickMs += ms;
    MoveWallMs(ms);
}

void FakeClock::MoveWallMs(std::int64_t ms)
{
    const std::int64_t total = m_wallMs + ms;
    const std::int64_t wholeSeconds = FloorDiv(total, 1000);
    m_wallMs = total - wholeSeconds * 1000;
    if (wholeSeconds != 0)
        m_now = MarkFromSeconds(SecondsOf(m_now) + wholeSeconds);
}

} // namespace kalvora::test
