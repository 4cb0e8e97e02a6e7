#include "records/RecordOperations.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <numeric>

namespace kalvora {
namespace {

std::int64_t HourSum(const DayRecord& record)
{
    return std::accumulate(record.Hour.begin(), record.Hour.end(), std::int64_t{0});
}

// Format(value, "0000") and the like: zero padded, a minus sign before the digits.
std::string Padded(std::int32_t value, int width)
{
    char text[16];
    if (value < 0)
        std::snprintf(text, sizeof text, "-%0*lld", width, -static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

bool SameDay(const ClockMark& a, const ClockMark& b)
{
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day;
}

std::string Numbered(std::int32_t number, const char* what)
{
    return "No." + std::to_string(number) + what;
}

} // namespace

std::int32_t SaturatedLong(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int16_t SaturatedInteger(std::int64_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::vector<DayRecord> WithoutRecord(const std::vector<DayRecord>& records, std::int64_t number)
{
    std::vector<DayRecord> kept;
    kept.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (static_cast<std::int64_t>(i) + 1 != number)
            kept.push_back(records[i]);
    }
    return kept;
}

std::vector<DayRecord> DisposedRecords(const std::vector<DayRecord>& records)
{
    std::vector<DayRecord> kept;
    kept.reserve(records.size());
    for (DayRecord record : records) {
        const std::int64_t sum = HourSum(record);
        record.Time = SaturatedLong(sum);
        if (sum > 0)
            kept.push_back(record);
    }
    return kept;
}

std::string SortKey(const DayRecord& record, std::int32_t number)
{
    return Padded(record.Date.Year, 4) + Padded(record.Date.Month, 2) + Padded(record.Date.Day, 2) +
           std::to_string(number);
}

std::vector<DayRecord> SortedRecords(const std::vector<DayRecord>& records)
{
    struct Keyed {
        std::string key;
        std::size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        keys.push_back({SortKey(records[i], static_cast<std::int32_t>(i + 1)), i});
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::vector<DayRecord> sorted;
    sorted.reserve(records.size());
    for (const Keyed& k : keys)
        sorted.push_back(records[k.index]);
    return sorted;
}

MergedRecords MergeDays(const std::vector<DayRecord>& records)
{
    const std::vector<DayRecord> sorted = SortedRecords(records);
    MergedRecords merged;
    merged.records.reserve(sorted.size());
    std::size_t i = 0;
    while (i < sorted.size()) {
        DayRecord first = sorted[i];
        std::int64_t time = first.Time;
        std::int64_t times = first.Times;
        std::array<std::int64_t, 24> hours{};
        std::copy(first.Hour.begin(), first.Hour.end(), hours.begin());
        std::size_t j = i + 1;
        for (; j < sorted.size() && SameDay(sorted[j].Date, first.Date); ++j) {
            time += sorted[j].Time;
            times += sorted[j].Times;
            for (std::size_t h = 0; h < 24; ++h)
                hours[h] += sorted[j].Hour[h];
        }
        const auto number = static_cast<std::int32_t>(merged.records.size() + 1);
        first.Time = SaturatedLong(time);
        if (first.Time != time)
            merged.saturated.push_back({number, "Time"});
        first.Times = SaturatedInteger(times);
        if (first.Times != times)
            merged.saturated.push_back({number, "Times"});
        for (std::size_t h = 0; h < 24; ++h) {
            first.Hour[h] = SaturatedInteger(hours[h]);
            if (first.Hour[h] != hours[h])
                merged.saturated.push_back({number, "Hour(" + std::to_string(h) + ")"});
        }
        merged.records.push_back(first);
        i = j;
    }
    return merged;
}

CheckedRecords CheckRecords(const std::vector<DayRecord>& records)
{
    CheckedRecords checked;
    checked.lines.reserve(records.size() + 4);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const DayRecord& record = records[i];
        const auto n = static_cast<std::int32_t>(i + 1);
        bool flagged = false;
        if (record.Time <= 0 || record.Time > kMaxDayTime) {
            checked.lines.push_back({Numbered(n, " の合計時間に異常が発見されました。")});
            flagged = true;
        }
        if (record.Times < 0) {
            checked.lines.push_back({Numbered(n, " の起動回数に異常が発見されました。")});
            flagged = true;
        }
        if (n == 1)
            checked.lines.push_back({{}, true});
        const bool badHour = std::any_of(record.Hour.begin(), record.Hour.end(),
                                         [](auto h) { return h < 0 || h > kMaxHourTime; });
        if (flagged) {
            checked.lines.push_back({"ログへ切り捨てます。"});
        } else if (badHour) {
            checked.lines.push_back(
                {Numbered(n, " の時間別記録に異常がありました。ログへ切り捨てます。")});
        } else {
            checked.lines.push_back({Numbered(n, " のレコードは異常ありません。")});
            checked.kept.push_back(record);
            continue;
        }
        checked.droppedNumbers.push_back(n);
        checked.dropped.push_back(record);
    }
    return checked;
}

std::string CheckSummary(std::size_t errors)
{
    return "チェックは終了しました。合計 " + std::to_string(errors) + " 個のエラーがありました。";
}

RecomputeSums SumRecords(const std::vector<DayRecord>& records)
{
    RecomputeSums sums;
    for (const DayRecord& record : records) {
        const std::int64_t s = HourSum(record);
        const std::int64_t difference = std::int64_t{record.Time} - s;
        sums.starts += record.Times;
        sums.signedDifference += difference;
        sums.absoluteDifference += difference < 0 ? -difference : difference;
        sums.hourTotal += s;
    }
    return sums;
}

std::vector<DayRecord> RecomputedRecords(const std::vector<DayRecord>& records)
{
    std::vector<DayRecord> result = records;
    for (DayRecord& record : result)
        record.Time = SaturatedLong(HourSum(record));
    return result;
}

SystemRecord RecomputedSystem(const SystemRecord& system, const RecomputeSums& sums)
{
    SystemRecord result = system;
    result.Time = SaturatedLong(sums.hourTotal);
    result.StartingTimes = SaturatedInteger(sums.starts);
    result.EndingTimes = SaturatedInteger(std::int64_t{system.EndingTimes} + sums.starts -
                                          std::int64_t{system.StartingTimes});
    return result;
}

std::string RecomputeReport(const SystemRecord& system, const RecomputeSums& sums)
{
    return "ｼｽﾃﾑ時間誤差　　(+-)>>" + std::to_string(std::int64_t{system.Time} - sums.hourTotal) +
           "\nｼｽﾃﾑ起動回数誤差(+-)>>" +
           std::to_string(std::int64_t{system.StartingTimes} - sums.starts) +
           "\nﾚｺｰﾄﾞ全体誤差　 (+-)>>" + std::to_string(sums.signedDifference) +
           "\nﾚｺｰﾄﾞ部分誤差合計(+)>>" + std::to_string(sums.absoluteDifference);
}

} // namespace kalvora
