#pragma once

#include "base/ClockMark.h"
#include "storage/DayRecord.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalvora {

class RecordFile;

// Seconds and starts of one table slot.
struct StatSlot {
    std::int32_t Time = 0;
    std::int16_t Times = 0;
};

// Seconds and starts summed wide, so a long history never wraps.
struct StatTotal {
    std::int64_t Time = 0;
    std::int64_t Times = 0;
};

// Day of month 1..31; Matching counts the records of the month, duplicates included.
struct MonthTable {
    std::array<StatSlot, 31> Days{};
    std::int32_t Matching = 0;

    StatSlot& Day(std::int32_t day) { return Days[static_cast<std::size_t>(day - 1)]; }
    const StatSlot& Day(std::int32_t day) const { return Days[static_cast<std::size_t>(day - 1)]; }
};

// (day 1..31, month 1..12).
struct YearTable {
    std::array<std::array<StatSlot, 31>, 12> Months{};
    std::int32_t Matching = 0;

    StatSlot& Cell(std::int32_t day, std::int32_t month)
    {
        return Months[static_cast<std::size_t>(month - 1)][static_cast<std::size_t>(day - 1)];
    }
    const StatSlot& Cell(std::int32_t day, std::int32_t month) const
    {
        return Months[static_cast<std::size_t>(month - 1)][static_cast<std::size_t>(day - 1)];
    }
};

// Today's running record of the unit and the local date it belongs to; the gatherings lay it
// over what the file holds.
struct TodayOverlay {
    ClockMark now;
    DayRecord unitToday;
};

// Every record of the current unit's file in one bulk read. A failed read is told once, through
// the file's failure report, and gives no records: a gathering never runs on a half-read file.
std::vector<DayRecord> ReadUnitRecords(RecordFile& records);

// The date lists of the selection boxes: sorted as text, no item twice, only records whose
// date is a real one.
std::vector<std::string> ListRecordYears(std::span<const DayRecord> records);
std::vector<std::string> ListRecordMonths(std::span<const DayRecord> records, std::int32_t year);
std::vector<std::string> ListRecordDays(std::span<const DayRecord> records, std::int32_t year,
                                        std::int32_t month);

// The last record of each day wins a slot; a day or month outside the table is left out of
// the slots and of the count.
MonthTable GatherMonth(std::span<const DayRecord> records, std::int32_t year, std::int32_t month,
                       const std::optional<TodayOverlay>& today);
YearTable GatherYear(std::span<const DayRecord> records, std::int32_t year,
                     const std::optional<TodayOverlay>& today);

// The refresh of each second: today's seconds only, its starts stay as gathered.
void RefreshToday(MonthTable& table, std::int32_t year, std::int32_t month,
                  const TodayOverlay& today);
void RefreshToday(YearTable& table, std::int32_t year, const TodayOverlay& today);

// The first record of the date in file order, or a blank one carrying the date.
DayRecord FindDayRecord(std::span<const DayRecord> records, std::int32_t year, std::int32_t month,
                        std::int32_t day);
bool IsToday(const ClockMark& now, std::int32_t year, std::int32_t month, std::int32_t day);

StatTotal MonthTotal(const MonthTable& table);
StatTotal MonthOfYearTotal(const YearTable& table, std::int32_t month);
StatTotal YearTotal(const YearTable& table);
// All 24 hours; it can differ from the record's Time, which the day window shows.
std::int64_t HourSum(const DayRecord& record);

// The columns of each graph: 24 hours, the month's days, 12 months.
std::vector<std::int64_t> DayValues(const DayRecord& record);
std::vector<std::int64_t> MonthValues(const MonthTable& table, std::int32_t days);
std::vector<std::int64_t> YearValues(const YearTable& table);

// part / whole × 100; 0 for a zero whole.
double Share(std::int64_t part, std::int64_t whole);
// Two decimals, half away from zero on the decimal value: 3.125 -> "3.13".
std::string FormatFixed2(double value);
// At least two digits: "05", "12", "1996".
std::string TwoDigits(std::int32_t value);

} // namespace kalvora
