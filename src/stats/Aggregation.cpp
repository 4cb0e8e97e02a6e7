#include "stats/Aggregation.h"

#include "base/Calendar.h"
#include "storage/RecordFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kalvora {
namespace {

bool InTable(const ClockMark& date)
{
    return date.Month >= 1 && date.Month <= 12 && date.Day >= 1 && date.Day <= 31;
}

bool RealDate(const ClockMark& date)
{
    return IsValidDate(date.Year, date.Month, date.Day);
}

template <typename Field, typename Filter>
std::vector<std::string> DateList(std::span<const DayRecord> records, Filter&& keep, Field&& field)
{
    std::vector<std::string> items;
    for (const DayRecord& r : records) {
        if (RealDate(r.Date) && keep(r.Date))
            items.push_back(TwoDigits(field(r.Date)));
    }
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

} // namespace

std::string TwoDigits(std::int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
    return text;
}

std::vector<DayRecord> ReadUnitRecords(RecordFile& records)
{
    auto all = records.ReadAllRecords();
    if (!all) {
        records.ReportFailure(all.error());
        return {};
    }
    return std::move(*all);
}

std::vector<std::string> ListRecordYears(std::span<const DayRecord> records)
{
    return DateList(
        records, [](const ClockMark&) { return true; }, [](const ClockMark& d) { return d.Year; });
}

std::vector<std::string> ListRecordMonths(std::span<const DayRecord> records, std::int32_t year)
{
    return DateList(
        records, [&](const ClockMark& d) { return d.Year == year; },
        [](const ClockMark& d) { return d.Month; });
}

std::vector<std::string> ListRecordDays(std::span<const DayRecord> records, std::int32_t year,
                                        std::int32_t month)
{
    return DateList(
        records, [&](const ClockMark& d) { return d.Year == year && d.Month == month; },
        [](const ClockMark& d) { return d.Day; });
}

MonthTable GatherMonth(std::span<const DayRecord> records, std::int32_t year, std::int32_t month,
                       const std::optional<TodayOverlay>& today)
{
    MonthTable table;
    for (const DayRecord& r : records) {
        if (r.Date.Year != year || r.Date.Month != month || !InTable(r.Date))
            continue;
        table.Day(r.Date.Day) = StatSlot{r.Time, r.Times};
        ++table.Matching;
    }
    if (today && today->now.Year == year && today->now.Month == month && InTable(today->now))
        table.Day(today->now.Day) = StatSlot{today->unitToday.Time, today->unitToday.Times};
    return table;
}

YearTable GatherYear(std::span<const DayRecord> records, std::int32_t year,
                     const std::optional<TodayOverlay>& today)
{
    YearTable table;
    for (const DayRecord& r : records) {
        if (r.Date.Year != year || !InTable(r.Date))
            continue;
        table.Cell(r.Date.Day, r.Date.Month) = StatSlot{r.Time, r.Times};
        ++table.Matching;
    }
    if (today && today->now.Year == year && InTable(today->now))
        table.Cell(today->now.Day, today->now.Month) =
            StatSlot{today->unitToday.Time, today->unitToday.Times};
    return table;
}

void RefreshToday(MonthTable& table, std::int32_t year, std::int32_t month,
                  const TodayOverlay& today)
{
    if (today.now.Year == year && today.now.Month == month && InTable(today.now))
        table.Day(today.now.Day).Time = today.unitToday.Time;
}

void RefreshToday(YearTable& table, std::int32_t year, const TodayOverlay& today)
{
    if (today.now.Year == year && InTable(today.now))
        table.Cell(today.now.Day, today.now.Month).Time = today.unitToday.Time;
}

DayRecord FindDayRecord(std::span<const DayRecord> records, std::int32_t year, std::int32_t month,
                        std::int32_t day)
{
    for (const DayRecord& r : records) {
        if (r.Date.Year == year && r.Date.Month == month && r.Date.Day == day)
            return r;
    }
    DayRecord blank;
    blank.Date.Year = year;
    blank.Date.Month = month;
    blank.Date.Day = day;
    return blank;
}

bool IsToday(const ClockMark& now, std::int32_t year, std::int32_t month, std::int32_t day)
{
    return now.Year == year && now.Month == month && now.Day == day;
}

StatTotal MonthTotal(const MonthTable& table)
{
    StatTotal total;
    for (const StatSlot& slot : table.Days) {
        total.Time += slot.Time;
        total.Times += slot.Times;
    }
    return total;
}

StatTotal MonthOfYearTotal(const YearTable& table, std::int32_t month)
{
    StatTotal total;
    if (month < 1 || month > 12)
        return total;
    for (const StatSlot& slot : table.Months[static_cast<std::size_t>(month - 1)]) {
        total.Time += slot.Time;
        total.Times += slot.Times;
    }
    return total;
}

StatTotal YearTotal(const YearTable& table)
{
    StatTotal total;
    for (std::int32_t m = 1; m <= 12; ++m) {
        const StatTotal month = MonthOfYearTotal(table, m);
        total.Time += month.Time;
        total.Times += month.Times;
    }
    return total;
}

std::int64_t HourSum(const DayRecord& record)
{
    std::int64_t sum = 0;
    for (const std::int16_t seconds : record.Hour)
        sum += seconds;
    return sum;
}

std::vector<std::int64_t> DayValues(const DayRecord& record)
{
    return {record.Hour.begin(), record.Hour.end()};
}

std::vector<std::int64_t> MonthValues(const MonthTable& table, std::int32_t days)
{
    std::vector<std::int64_t> values;
    for (std::int32_t d = 1; d <= std::clamp(days, 0, 31); ++d)
        values.push_back(table.Day(d).Time);
    return values;
}

std::vector<std::int64_t> YearValues(const YearTable& table)
{
    std::vector<std::int64_t> values;
    for (std::int32_t m = 1; m <= 12; ++m)
        values.push_back(MonthOfYearTotal(table, m).Time);
    return values;
}

double Share(std::int64_t part, std::int64_t whole)
{
    if (whole == 0)
        return 0.0;
    return static_cast<double>(part) / static_cast<double>(whole) * 100.0;
}

std::string FormatFixed2(double value)
{
    if (!std::isfinite(value))
        return "0.00";
    // The shortest text that reads back as the value is its decimal value; round that text.
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (ec != std::errc())
        return "0.00";
    std::string digits(text, end);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        digits.erase(0, 1);
    const std::size_t point = digits.find('.');
    std::string whole = point == std::string::npos ? digits : digits.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    fraction.resize(std::max<std::size_t>(fraction.size(), 3), '0');
    std::string kept = whole + fraction.substr(0, 2);
    if (fraction[2] >= '5') {
        std::size_t i = kept.size();
        while (i > 0) {
            --i;
            if (kept[i] == '9') {
                kept[i] = '0';
                continue;
            }
            ++kept[i];
            break;
        }
        if (i == 0 && kept[0] == '0')
            kept.insert(kept.begin(), '1');
    }
    std::string out = kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
    if (negative && out.find_first_not_of("0.") != std::string::npos)
        out.insert(out.begin(), '-');
    return out;
}

} // namespace kalvora
