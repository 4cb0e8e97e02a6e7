#pragma once

#include "storage/DayRecord.h"
#include "storage/SystemRecords.h"
#include "storage/TickCounters.h"
#include "storage/UserRecords.h"

#include <optional>

namespace kalvora {

// Whether the last save of the live records failed, in the settings store and in the record
// files. The start and every tick save the same records, so a run of failures is one failure.
struct SaveHealth {
    bool registryFailing = false;
    bool recordFailing = false;
};

// The process-wide records the tick updates and every tool window reads. Loaded at start,
// re-read by a reload, saved by the tick.
struct RunState {
    PublicSystemRecord CurrentPublicSystem;
    UserRecord CurrentUser;
    GroupRecord CurrentGroup;
    SystemRecord CurrentSystem;
    GroupSystemRecord CurrentUnitSystem;
    DayRecord CurrentDay;
    DayRecord CurrentUnitDay;
    TickCounters Ticks; // Ticks.Save is the tick's ClockMark
    bool RestorationMode = false;
    SaveHealth Saving;
    // Today's records that could not be read at the start, by their date: read again before
    // their first write, so that what they held is added to and never written over.
    std::optional<ClockMark> PersonalDayUnread;
    std::optional<ClockMark> UnitDayUnread;

    bool IsPersonal() const { return CurrentUser.AccessMode == 0; }

    // Today's live record of the current unit.
    DayRecord UnitToday() const { return IsPersonal() ? CurrentDay : CurrentUnitDay; }
};

} // namespace kalvora
