#include "stats/SystemInfo.h"

#include "base/Calendar.h"
#include "runtime/RunState.h"

#include <charconv>
#include <cmath>

namespace kalvora {

GroupSystemRecord UnitTotals(const RunState& state)
{
    if (!state.IsPersonal())
        return state.CurrentUnitSystem;
    const SystemRecord& s = state.CurrentSystem;
    return GroupSystemRecord{s.Start, s.Last, s.Time, s.StartingTimes, s.EndingTimes, s.Completed};
}

TotalTimeText TotalTime(std::int32_t seconds)
{
    return {std::to_string(seconds / 3600), std::to_string((seconds % 3600) / 60),
            std::to_string(seconds % 60)};
}

std::string HundredthsText(float value)
{
    if (!std::isfinite(value))
        return "0.00";
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    if (ec != std::errc())
        return "0.00";
    std::string digits(buffer, end);
    std::size_t point = digits.find('.');
    if (point == std::string::npos) {
        point = digits.size();
        digits += '.';
    }
    digits.append(3, '0');
    const bool up = digits[point + 3] >= '5';
    digits.resize(point + 3);
    if (up) {
        // Carry from the last decimal leftwards, over the point.
        std::size_t i = digits.size();
        while (i-- > 0) {
            if (digits[i] == '.')
                continue;
            if (digits[i] != '9') {
                ++digits[i];
                break;
            }
            digits[i] = '0';
            if (i == 0)
                digits.insert(0, 1, '1');
        }
    }
    const bool negative = value < 0 && digits.find_first_not_of("0.") != std::string::npos;
    return negative ? "-" + digits : digits;
}

std::string DownShareText(std::int32_t starts, std::int32_t ends)
{
    if (starts == 0)
        return "0.00";
    const float downs = static_cast<float>(starts - ends - 1);
    return HundredthsText(downs / static_cast<float>(starts) * 100.0F);
}

std::string StartInstantText(const ClockMark& s)
{
    return std::to_string(s.Year) + "/" + std::to_string(s.Month) + "/" + std::to_string(s.Day) +
           "  " + std::to_string(s.Hour) + ":" + std::to_string(s.Minute) + ":" +
           std::to_string(s.Second);
}

SystemInfoText DescribeUnit(const GroupSystemRecord& totals, const ClockMark& now)
{
    SystemInfoText info;
    const std::int32_t starts = totals.StartingTimes;
    const std::int32_t ends = totals.EndingTimes;
    info.starts = std::to_string(starts);
    info.downs = std::to_string(starts - ends - 1);
    info.downShare = DownShareText(starts, ends);
    info.total = TotalTime(totals.Time);
    info.startInstant = StartInstantText(totals.Start);
    const std::int32_t days = DaysBetween(totals.Start.Year, totals.Start.Month, totals.Start.Day,
                                          now.Year, now.Month, now.Day);
    info.firstDay = days == 0;
    info.dayNumber = std::to_string(static_cast<std::int64_t>(days) + 1);
    return info;
}

} // namespace kalvora
