#pragma once

#include "storage/DayRecord.h"
#include "storage/SystemRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kalvora {

// The record-file rewrites and checks as pure steps over the records read in one go; the
// callers read and write the file (RecordMaintenance).

// A field that a sum would have pushed past its width; it holds the limit instead.
struct Saturation {
    std::int32_t number = 0; // the record (1-based, in the order written) that holds the limit
    std::string field;       // "Time", "Times" or "Hour(h)"
};

// Without record `number` (1-based); a number outside the file removes nothing.
std::vector<DayRecord> WithoutRecord(const std::vector<DayRecord>& records, std::int64_t number);

// Each day total recomputed from its hours; records whose hours sum to 0 or less are dropped.
std::vector<DayRecord> DisposedRecords(const std::vector<DayRecord>& records);

// The text key the records are ordered by: the date as "0000", "00", "00", then the record
// number in plain decimal. The number is also carried beside it, so a date wider than its
// digits cannot shift it.
std::string SortKey(const DayRecord& record, std::int32_t number);

// Ordered by SortKey as text, so within one date the numbers follow 1, 10, 11, ..., 2.
std::vector<DayRecord> SortedRecords(const std::vector<DayRecord>& records);

struct MergedRecords {
    std::vector<DayRecord> records;
    std::vector<Saturation> saturated;
};

// Sorted, then the records of one date (Year, Month, Day) folded into the first of them: its
// whole Date kept, Time, Times and every hour summed, a sum beyond its field held at the limit.
MergedRecords MergeDays(const std::vector<DayRecord>& records);

// The check of one record's values.
inline constexpr std::int32_t kMaxDayTime = 86400 + 60;
inline constexpr std::int16_t kMaxHourTime = 3604;

// One line of the message window; no text is an empty line.
struct CheckLine {
    std::string text;
    bool empty = false;
};

struct CheckedRecords {
    std::vector<CheckLine> lines; // record by record, in the order the window shows them
    std::vector<DayRecord> kept;
    std::vector<std::int32_t> droppedNumbers;
    std::vector<DayRecord> dropped;
};

CheckedRecords CheckRecords(const std::vector<DayRecord>& records);

// "チェックは終了しました。合計 N 個のエラーがありました。"
std::string CheckSummary(std::size_t errors);

// What a recompute finds, with wide sums so that nothing wraps.
struct RecomputeSums {
    std::int64_t starts = 0;
    std::int64_t signedDifference = 0;
    std::int64_t absoluteDifference = 0;
    std::int64_t hourTotal = 0;
};

RecomputeSums SumRecords(const std::vector<DayRecord>& records);

// Every day total set to the sum of its hours.
std::vector<DayRecord> RecomputedRecords(const std::vector<DayRecord>& records);

// The totals rewritten from the sums: Time from the hours, the starts from the records, the
// ends keeping their distance to the starts; each held within its field.
SystemRecord RecomputedSystem(const SystemRecord& system, const RecomputeSums& sums);

// The four lines of the report, joined by "\n".
std::string RecomputeReport(const SystemRecord& system, const RecomputeSums& sums);

std::int32_t SaturatedLong(std::int64_t value);
std::int16_t SaturatedInteger(std::int64_t value);

} // namespace kalvora
