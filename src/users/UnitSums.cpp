#include "users/UnitSums.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <tuple>

namespace kalvora {
namespace {

using DateKey = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

DateKey KeyOf(const ClockMark& date)
{
    return {date.Year, date.Month, date.Day};
}

std::string DateText(const ClockMark& date)
{
    return std::to_string(date.Year) + "/" + std::to_string(date.Month) + "/" +
           std::to_string(date.Day);
}

// Adds (sign 1) or takes away (sign -1) wide, then holds the result within the field and,
// going out, at zero; what was held is told in `held`.
template <typename Field>
Field Combine(Field into, Field value, int sign, const std::string& where, const char* field,
              std::vector<std::string>& held)
{
    const std::int64_t wide = std::int64_t{into} + sign * std::int64_t{value};
    if (sign < 0 && wide < 0 && value > 0) {
        held.push_back(where + " の " + field + " は0を下回るため0にしました");
        return 0;
    }
    const std::int64_t low = std::numeric_limits<Field>::min();
    const std::int64_t high = std::numeric_limits<Field>::max();
    if (wide > high || wide < low) {
        held.push_back(where + " の " + field + " は上限を超えたため上限値にしました");
        return static_cast<Field>(std::clamp(wide, low, high));
    }
    return static_cast<Field>(wide);
}

void CombineDay(DayRecord& into, const DayRecord& day, int sign, std::vector<std::string>& held)
{
    const std::string where = DateText(into.Date);
    into.Time = Combine(into.Time, day.Time, sign, where, "Time", held);
    into.Times = Combine(into.Times, day.Times, sign, where, "Times", held);
    for (std::size_t h = 0; h < into.Hour.size(); ++h) {
        const std::string field = "Hour(" + std::to_string(h) + ")";
        into.Hour[h] = Combine(into.Hour[h], day.Hour[h], sign, where, field.c_str(), held);
    }
}

GroupSystemRecord CombineTotals(GroupSystemRecord totals, const SystemRecord& personal, int sign,
                                std::vector<std::string>& held)
{
    const std::string where = "合計";
    totals.Time = Combine(totals.Time, personal.Time, sign, where, "Time", held);
    totals.StartingTimes =
        Combine(totals.StartingTimes, personal.StartingTimes, sign, where, "StartingTimes", held);
    totals.EndingTimes =
        Combine(totals.EndingTimes, personal.EndingTimes, sign, where, "EndingTimes", held);
    return totals;
}

std::map<DateKey, std::size_t> FirstOfEachDate(const std::vector<DayRecord>& records)
{
    std::map<DateKey, std::size_t> first;
    for (std::size_t i = 0; i < records.size(); ++i)
        first.try_emplace(KeyOf(records[i].Date), i);
    return first;
}

} // namespace

UnitChange JoinedUnit(const std::vector<DayRecord>& unit, const GroupSystemRecord& unitTotals,
                      const std::vector<DayRecord>& personal, const SystemRecord& personalTotals)
{
    UnitChange change;
    change.records = unit;
    change.records.reserve(unit.size() + personal.size());
    std::map<DateKey, std::size_t> first = FirstOfEachDate(unit);
    for (const DayRecord& day : personal) {
        const auto [at, appended] = first.try_emplace(KeyOf(day.Date), change.records.size());
        if (appended)
            change.records.push_back(day);
        else
            CombineDay(change.records[at->second], day, 1, change.held);
    }
    change.totals = CombineTotals(unitTotals, personalTotals, 1, change.held);
    return change;
}

UnitChange LeftUnit(const std::vector<DayRecord>& unit, const GroupSystemRecord& unitTotals,
                    const std::vector<DayRecord>& personal, const SystemRecord& personalTotals)
{
    UnitChange change;
    change.records = unit;
    const std::map<DateKey, std::size_t> first = FirstOfEachDate(unit);
    for (const DayRecord& day : personal) {
        const auto at = first.find(KeyOf(day.Date));
        if (at != first.end())
            CombineDay(change.records[at->second], day, -1, change.held);
    }
    change.totals = CombineTotals(unitTotals, personalTotals, -1, change.held);
    return change;
}

} // namespace kalvora
