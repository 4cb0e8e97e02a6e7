#pragma once

#include "storage/DayRecord.h"
#include "storage/SystemRecords.h"

#include <string>
#include <vector>

namespace kalvora {

// A shared unit as it becomes when a member's whole personal history goes in or out, built in
// memory from one read of each file.
struct UnitChange {
    std::vector<DayRecord> records;
    GroupSystemRecord totals;
    // One line per field held at its limit, or held at zero instead of going below it.
    std::vector<std::string> held;
};

// Each personal record added to the unit's first record of the same year, month and day;
// dates the unit lacks appended in personal-file order. Sums saturate at their field's width.
UnitChange JoinedUnit(const std::vector<DayRecord>& unit, const GroupSystemRecord& unitTotals,
                      const std::vector<DayRecord>& personal, const SystemRecord& personalTotals);

// Each personal record taken from the unit's first record of the date; dates the unit lacks
// are skipped. A difference below zero stays at zero.
UnitChange LeftUnit(const std::vector<DayRecord>& unit, const GroupSystemRecord& unitTotals,
                    const std::vector<DayRecord>& personal, const SystemRecord& personalTotals);

} // namespace kalvora
