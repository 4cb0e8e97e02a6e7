#pragma once

#include "base/ClockMark.h"
#include "storage/SystemRecords.h"

#include <cstdint>
#include <string>

namespace kalvora {

struct RunState;

// The totals of the current measurement unit; a personal user's come from CurrentSystem.
GroupSystemRecord UnitTotals(const RunState& state);

struct TotalTimeText {
    std::string hours;
    std::string minutes;
    std::string seconds;
};
TotalTimeText TotalTime(std::int32_t seconds);

// The sentences of the system information window, filled when it opens.
struct SystemInfoText {
    std::string starts;
    std::string downs;
    std::string downShare; // "0.00"
    TotalTimeText total;
    std::string startInstant;
    bool firstDay = false; // "測定開始日です。" alone
    std::string dayNumber; // the day of measuring, 2 on the day after the start
};
SystemInfoText DescribeUnit(const GroupSystemRecord& totals, const ClockMark& now);

// The share of starts that ended without a regular end, "0.00"; 0.00 when there was no start.
std::string DownShareText(std::int32_t starts, std::int32_t ends);
// 1996/5/18  19:56:0
std::string StartInstantText(const ClockMark& start);

// A single-precision value in the "0.00" format, a half rounded away from zero on the value's
// own decimal form: 3.125 gives 3.13.
std::string HundredthsText(float value);

} // namespace kalvora
