#pragma once

#include "base/Error.h"
#include "events/TimeEvents.h"
#include "platform/LockState.h"
#include "runtime/RunState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalvora {

class ActiveWindowSource;
class Clock;
class ErrorLog;
class FleetPusher;
class FreeSpaceSource;
class Launcher;
class Locations;
class RecordFile;
class RegistryRecords;
class SettingsStore;
class SoundPlayer;
class Ui;

struct TickServices {
    Clock& clock;
    Ui& ui;
    SettingsStore& store;
    SoundPlayer& sound;
    Launcher& launcher;
    FreeSpaceSource& freeSpace;
    ActiveWindowSource& activeWindow;
    ErrorLog& log;
    LockStateSource& lockState;
};

// The timer of the recorder: it wakes once a second, just after the wall clock's second
// begins, refreshes the caption, and once per new wall-clock second books the elapsed tick
// seconds into every counter and saves them all.
//
// A failing save is reported once per run of failures, together with the start's saves (the
// run is kept in the run-time state); the counters stay in memory and are written whole again
// every second, so nothing measured is lost while the program runs. Day records closed by a
// day change while writing fails are kept until they are written.
//
// With PauseWhileLocked the seconds the session spent locked are left out of every counter;
// the caption, the time events and the start and end accounting go on as before.
class MeasurementTick {
public:
    MeasurementTick(RunState& state, const Locations& locations, RegistryRecords& registry,
                    RecordFile& records, TickServices services);

    // One timer event; returns the info caption.
    const std::string& OnTimer();

    // How long the timer is to wait from now: until kWakeAfterSecondMs past the next
    // wall-clock second. Asked at every wake, so a late wake or a clock that was set is
    // aligned again at once.
    int NextWakeMs();
    // Past the second, the clock surely reads the new one: the timer runs on the tick count,
    // and a slewed wall clock drifts from it by half a millisecond a second at most.
    static constexpr int kWakeAfterSecondMs = 5;

    // Told at each hour change, once that second's records are written.
    void SetFleet(FleetPusher* fleet) { m_fleet = fleet; }

    // True while some record could not be written at the last counted second.
    bool SaveFailing() const
    {
        return m_state.Saving.registryFailing || m_state.Saving.recordFailing;
    }

private:
    struct PendingDay {
        DayRecord record;
        bool personal = true;
    };

    void Count(std::int32_t d);
    std::int32_t LockedSeconds(std::int32_t from, std::int32_t to);
    void TellLockChange(const LockChange& change);
    void MinuteChange(const ClockMark& now, std::int32_t t, std::int32_t elapsed);
    void DayChange(const ClockMark& now);
    void CheckFreeSpace();
    void CheckMilestone();
    void WatchActiveWindow();
    void SaveAll();
    bool SaveDay(DayRecord& record, bool personal);
    bool CatchUpUnread(DayRecord& record, bool personal);
    void ReportOverflow(std::int64_t lost);

    RunState& m_state;
    const Locations& m_locations;
    RegistryRecords& m_registry;
    RecordFile& m_records;
    TickServices m_services;
    TimeEvents m_timeEvents;
    FleetPusher* m_fleet = nullptr;

    bool m_inTick = false;
    bool m_hourChanged = false;
    bool m_overflowReported = false;
    bool m_locked = false;
    bool m_lockUnknownTold = false;
    std::vector<PendingDay> m_pendingDays;
    std::optional<std::int32_t> m_captionElapsed;
    std::string m_captionFormat;
    std::string m_caption;
};

// Saturating additions: the field stops at its limit, the part that did not fit is returned.
std::int64_t AddClamped(std::int32_t& field, std::int64_t d);
std::int64_t AddClamped(std::int16_t& field, std::int64_t d);

} // namespace kalvora
