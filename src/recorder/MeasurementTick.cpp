#include "recorder/MeasurementTick.h"

#include "base/Calendar.h"
#include "base/Cp932.h"
#include "base/DurationFormat.h"
#include "base/ValueText.h"
#include "companion/Greetings.h"
#include "platform/ActiveWindow.h"
#include "platform/Clock.h"
#include "platform/FreeSpace.h"
#include "platform/Launcher.h"
#include "platform/SoundPlayer.h"
#include "platform/TickSecond.h"
#include "recorder/FleetPusher.h"
#include "runtime/FailureReports.h"
#include "runtime/Ui.h"
#include "storage/Locations.h"
#include "storage/RecordFile.h"
#include "storage/RegistryRecords.h"
#include "storage/SettingsStore.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace kalvora {
namespace {

template <typename T> std::int64_t AddInto(T& field, std::int64_t d)
{
    const std::int64_t sum = std::int64_t{field} + d;
    const std::int64_t kept =
        std::clamp<std::int64_t>(sum, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    field = static_cast<T>(kept);
    return sum - kept;
}

void SetLastDate(ClockMark& last, const ClockMark& now, int fields)
{
    // fields: 1 second, 2 +minute, 3 +hour, 4 +day, 5 +month, 6 +year
    last.Second = now.Second;
    if (fields >= 2)
        last.Minute = now.Minute;
    if (fields >= 3)
        last.Hour = now.Hour;
    if (fields >= 4)
        last.Day = now.Day;
    if (fields >= 5)
        last.Month = now.Month;
    if (fields >= 6)
        last.Year = now.Year;
}

} // namespace

std::int64_t AddClamped(std::int32_t& field, std::int64_t d)
{
    return AddInto(field, d);
}

std::int64_t AddClamped(std::int16_t& field, std::int64_t d)
{
    return AddInto(field, d);
}

MeasurementTick::MeasurementTick(RunState& state, const Locations& locations,
                                 RegistryRecords& registry, RecordFile& records,
                                 TickServices services)
    : m_state(state), m_locations(locations), m_registry(registry), m_records(records),
      m_services(services),
      m_timeEvents(services.store, locations, services.ui, services.sound, services.launcher)
{
}

const std::string& MeasurementTick::OnTimer()
{
    const std::int32_t t = TickSecond(m_services.clock);
    const ClockMark now = m_services.clock.Now();
    const std::int32_t elapsed = t - m_state.Ticks.MinusSecond;
    // A wake that finds the elapsed second unchanged (a nested loop, a clock set back) leaves
    // the text as it is.
    if (elapsed != m_captionElapsed || m_state.CurrentSystem.InfoFormat != m_captionFormat) {
        m_captionElapsed = elapsed;
        m_captionFormat = m_state.CurrentSystem.InfoFormat;
        m_caption = FormatDuration(SecondsDuration(elapsed), m_captionFormat);
    }
    const std::string& caption = m_caption;

    // A message box shown from inside the tick runs a nested event loop that fires the timer
    // again; the next counted second books the whole delay.
    if (m_inTick || now.Second == m_state.Ticks.Save.Second)
        return caption;
    m_inTick = true;

    m_state.Ticks.Save.Second = now.Second;
    Count(t - m_state.Ticks.SecondInTime - LockedSeconds(m_state.Ticks.SecondInTime, t));
    SetLastDate(m_state.CurrentSystem.Last, now, 1);
    SetLastDate(m_state.CurrentUnitSystem.Last, now, 1);
    if (now.Minute != m_state.Ticks.Save.Minute)
        MinuteChange(now, t, elapsed);
    CheckMilestone();
    WatchActiveWindow();
    SaveAll();
    m_state.Ticks.SecondInTime = t;
    if (m_hourChanged && m_fleet != nullptr)
        m_fleet->HourChanged();
    m_hourChanged = false;

    m_inTick = false;
    return caption;
}

int MeasurementTick::NextWakeMs()
{
    return 1000 - m_services.clock.WallMillisecond() + kWakeAfterSecondMs;
}

void MeasurementTick::Count(std::int32_t d)
{
    const auto hour = static_cast<std::size_t>(std::clamp(m_state.Ticks.Save.Hour, 0, 23));
    std::int64_t lost = 0;
    lost = std::max(lost, AddClamped(m_state.CurrentPublicSystem.Time, d));
    lost = std::max(lost, AddClamped(m_state.CurrentSystem.Time, d));
    lost = std::max(lost, AddClamped(m_state.CurrentUnitSystem.Time, d));
    lost = std::max(lost, AddClamped(m_state.CurrentDay.Time, d));
    lost = std::max(lost, AddClamped(m_state.CurrentDay.Hour[hour], d));
    lost = std::max(lost, AddClamped(m_state.CurrentUnitDay.Time, d));
    lost = std::max(lost, AddClamped(m_state.CurrentUnitDay.Hour[hour], d));
    if (lost > 0)
        ReportOverflow(lost);
}

// The locked part of the tick seconds [from, to), when the option asks for it. The changes are
// followed either way, so an option switched on during a lock counts from that lock.
std::int32_t MeasurementTick::LockedSeconds(std::int32_t from, std::int32_t to)
{
    const bool pause = m_state.CurrentSystem.PauseWhileLocked;
    if (pause && !m_lockUnknownTold && !m_services.lockState.Known()) {
        m_lockUnknownTold = true;
        m_services.ui.ShowMessage();
        m_services.ui.ShowMessage(
            "画面のロック状態を知らせるサービスが見つからないため、ロック中も計測します。");
    }
    to = std::max(from, to);
    std::int32_t locked = 0;
    std::int32_t since = from;
    for (const LockChange& change : m_services.lockState.TakeChanges()) {
        const std::int32_t at = std::clamp(change.tickSecond, from, to);
        if (change.locked == m_locked)
            continue;
        if (m_locked)
            locked += at - since;
        else
            since = at;
        m_locked = change.locked;
        if (pause)
            TellLockChange(change);
    }
    if (m_locked)
        locked += to - since;
    return pause ? locked : 0;
}

void MeasurementTick::TellLockChange(const LockChange& change)
{
    Ui& ui = m_services.ui;
    ui.ShowMessage();
    if (change.locked)
        ui.ShowMessage("画面がロックされました。ロック中は計測しません。");
    else if (change.cause == LockChange::Cause::Lost)
        ui.ShowMessage("画面のロック状態を知らせるサービスとの接続が切れました。ロックは解除された"
                       "ものとして計測を再開します。");
    else
        ui.ShowMessage("画面のロックが解除されました。計測を再開します。");
}

void MeasurementTick::ReportOverflow(std::int64_t lost)
{
    if (m_overflowReported)
        return;
    m_overflowReported = true;
    m_services.ui.ShowMessage();
    m_services.ui.ShowMessage("記録できる上限に達したため、" + std::to_string(lost) +
                              " 秒を記録できませんでした。記録は上限の値で止めてあります。");
}

void MeasurementTick::MinuteChange(const ClockMark& now, std::int32_t t, std::int32_t elapsed)
{
    TickCounters& ticks = m_state.Ticks;
    ticks.Save.Minute = now.Minute;
    SetLastDate(m_state.CurrentSystem.Last, now, 2);
    SetLastDate(m_state.CurrentUnitSystem.Last, now, 2);
    if (now.Hour != ticks.Save.Hour) {
        ticks.Save.Hour = now.Hour;
        m_hourChanged = true;
        SetLastDate(m_state.CurrentSystem.Last, now, 3);
        SetLastDate(m_state.CurrentUnitSystem.Last, now, 3);
        if (now.Day != ticks.Save.Day) {
            ticks.Save.Day = now.Day;
            SetLastDate(m_state.CurrentSystem.Last, now, 4);
            SetLastDate(m_state.CurrentUnitSystem.Last, now, 4);
            DayChange(now);
            if (now.Month != ticks.Save.Month) {
                ticks.Save.Month = now.Month;
                SetLastDate(m_state.CurrentSystem.Last, now, 5);
                SetLastDate(m_state.CurrentUnitSystem.Last, now, 5);
                if (now.Year != ticks.Save.Year) {
                    ticks.Save.Year = now.Year;
                    SetLastDate(m_state.CurrentSystem.Last, now, 6);
                    SetLastDate(m_state.CurrentUnitSystem.Last, now, 6);
                    if (m_state.CurrentSystem.MSG) {
                        Ui& ui = m_services.ui;
                        ui.ShowMessage();
                        ui.ShowMessage(
                            "あけましておめでとうございます。本年もよろしくお願いします。");
                        ui.ShowMessage(
                            "とうとう年が明けましたね。去年よりいい年になるように頑張りましょう！");
                        ui.ShowMessage("これからも作者ともどもよろしくお願いいたします。", 100000);
                    }
                }
            }
            ticks.DayInTime = t;
        }
        ticks.HourInTime = t;
    }
    if (ticks.Save.Minute % 5 == 0 && m_state.CurrentSystem.CheckFreeSpace)
        CheckFreeSpace();
    if (m_state.CurrentSystem.Timer)
        m_timeEvents.Fire(now, ticks.Save, elapsed);
    ticks.MinuteInTime = t;
}

void MeasurementTick::DayChange(const ClockMark& now)
{
    // Close the old day as it stands, then start both days afresh and write them at once.
    const bool unit = !m_state.IsPersonal();
    if (!SaveDay(m_state.CurrentDay, true))
        m_pendingDays.push_back({m_state.CurrentDay, true});
    if (unit && !SaveDay(m_state.CurrentUnitDay, false))
        m_pendingDays.push_back({m_state.CurrentUnitDay, false});
    for (DayRecord* day : {&m_state.CurrentDay, &m_state.CurrentUnitDay}) {
        day->Time = 0;
        day->Times = 0;
        day->Hour.fill(0);
        day->Date.Year = now.Year;
        day->Date.Month = now.Month;
        day->Date.Day = now.Day;
    }
    SaveDay(m_state.CurrentDay, true);
    if (unit)
        SaveDay(m_state.CurrentUnitDay, false);
}

void MeasurementTick::CheckFreeSpace()
{
    const auto bytes = m_services.freeSpace.FreeBytes();
    if (!bytes)
        return;
    const std::uint64_t mb = *bytes / 1024 / 1024;
    if (mb < 20) {
        m_services.ui.ShowMessage();
        m_services.ui.ShowMessage(
            "Windows ドライブの残り容量が約 " + std::to_string(mb) +
            "MB しかありません。支障が無ければ結構ですが、早急に対策することをお勧めします。");
    }
}

void MeasurementTick::CheckMilestone()
{
    SystemRecord& system = m_state.CurrentSystem;
    const std::int32_t hours = system.Time / 3600;
    if (hours < system.NextPertyTime)
        return;
    if (system.MSG) {
        const std::int32_t days =
            DaysBetween(system.Start.Year, system.Start.Month, system.Start.Day, system.Last.Year,
                        system.Last.Month, system.Last.Day);
        m_services.ui.ShowMessage();
        m_services.ui.ShowMessage(MilestoneMessage(hours, days));
    }
    system.NextPertyTime = NextMilestoneHours(hours);
}

void MeasurementTick::WatchActiveWindow()
{
    if (!m_state.CurrentSystem.KeepWatchApplication)
        return;
    std::string title = m_services.activeWindow.ActiveWindowTitle();
    if (const auto nul = title.find('\0'); nul != std::string::npos)
        title.resize(nul);
    // Kept as code page 932 can hold it, so the INI copies and backups always take it.
    if (!title.empty())
        m_state.CurrentSystem.ActivedApplication = ReduceToCp932(title);
}

// A record unread at the start is read now; what it held and what was counted since are added
// together. False while it still cannot be read: then nothing is written.
bool MeasurementTick::CatchUpUnread(DayRecord& record, bool personal)
{
    std::optional<ClockMark>& unread = personal ? m_state.PersonalDayUnread : m_state.UnitDayUnread;
    if (!unread || !SameDate(*unread, record.Date))
        return true;
    const MeasureKind kind = personal ? MeasureKind::Personal : MeasureKind::CurrentUnit;
    const auto found = m_records.TryFindRecord(record.Date, kind);
    if (!found) {
        TellRecordFailure(m_state.Saving, m_records, found.error());
        return false;
    }
    if (found->number != 0) {
        DayRecord stored = found->record;
        std::int64_t lost = AddClamped(stored.Time, record.Time);
        lost = std::max(lost, AddClamped(stored.Times, record.Times));
        for (std::size_t h = 0; h < stored.Hour.size(); ++h)
            lost = std::max(lost, AddClamped(stored.Hour[h], record.Hour[h]));
        if (lost > 0)
            ReportOverflow(lost);
        record = stored;
    }
    unread.reset();
    return true;
}

bool MeasurementTick::SaveDay(DayRecord& record, bool personal)
{
    if (!CatchUpUnread(record, personal))
        return false;
    const MeasureKind kind = personal ? MeasureKind::Personal : MeasureKind::CurrentUnit;
    const auto saved = m_records.TrySaveDayRecord(record, kind);
    if (saved) {
        return true;
    }
    TellRecordFailure(m_state.Saving, m_records, saved.error());
    return false;
}

void MeasurementTick::SaveAll()
{
    const bool unit = !m_state.IsPersonal();
    FollowRegistrySave(m_state.Saving, m_services.ui, m_services.log,
                       m_registry.WriteCounted(m_state.CurrentPublicSystem, m_state.CurrentSystem,
                                               unit ? &m_state.CurrentUnitSystem : nullptr));

    // SaveDay reports only the first failure; the flag clears once everything is written.
    std::erase_if(m_pendingDays, [&](PendingDay& p) { return SaveDay(p.record, p.personal); });
    bool ok = m_pendingDays.empty();
    ok = SaveDay(m_state.CurrentDay, true) && ok;
    if (unit)
        ok = SaveDay(m_state.CurrentUnitDay, false) && ok;
    if (ok && m_state.Saving.recordFailing)
        m_services.ui.ShowMessage("記録ファイルへの書き込みが回復しました。");
    m_state.Saving.recordFailing = !ok;
}

} // namespace kalvora
