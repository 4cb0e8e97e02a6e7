#include "recorder/Startup.h"

#include "companion/Greetings.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TickSecond.h"
#include "platform/UserName.h"
#include "recorder/DailyCopy.h"
#include "recorder/HeldCounters.h"
#include "runtime/FailureReports.h"
#include "runtime/Recorder.h"
#include "runtime/Ui.h"
#include "users/Registration.h"

#include <cstdio>

namespace kalvora {
namespace {

std::string StampOf(const ClockMark& c)
{
    return std::to_string(c.Year) + "/" + std::to_string(c.Month) + "/" + std::to_string(c.Day) +
           " " + std::to_string(c.Hour) + ":" + std::to_string(c.Minute) + ":" +
           std::to_string(c.Second);
}

std::string Hours(std::int32_t seconds)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", seconds / 3600.0);
    return buffer;
}

// The totals of the current unit: the unit record for a member, the personal one otherwise.
GroupSystemRecord UnitSummary(const RunState& s)
{
    if (!s.IsPersonal())
        return s.CurrentUnitSystem;
    GroupSystemRecord r;
    r.Start = s.CurrentSystem.Start;
    r.Last = s.CurrentSystem.Last;
    r.Time = s.CurrentSystem.Time;
    r.StartingTimes = s.CurrentSystem.StartingTimes;
    r.EndingTimes = s.CurrentSystem.EndingTimes;
    r.Completed = s.CurrentSystem.Completed;
    return r;
}

void SetLast(ClockMark& last, const ClockMark& now)
{
    last = now;
}

// Today's records are read and written here and then by every tick: a file that fails from
// the start on is one run of failures, told once.
FoundRecord TodaysRecord(Recorder& recorder, const ClockMark& now, MeasureKind kind, bool& unread)
{
    auto found = recorder.records.TryFindRecord(now, kind);
    unread = !found;
    if (found && found->number != 0)
        return *found;
    if (!found)
        TellRecordFailure(recorder.state.Saving, recorder.records, found.error());
    FoundRecord blank;
    blank.record.Date = now;
    return blank;
}

void SaveToday(Recorder& recorder, const DayRecord& record, MeasureKind kind)
{
    if (auto saved = recorder.records.TrySaveDayRecord(record, kind); !saved)
        TellRecordFailure(recorder.state.Saving, recorder.records, saved.error());
}

} // namespace

void LoadUserState(Recorder& recorder)
{
    RunState& s = recorder.state;
    const std::string name = recorder.services.userName.UserName();
    const RegistrationServices registration{recorder.users,          recorder.registry,
                                            recorder.locations,      recorder.services.fs,
                                            recorder.services.clock, recorder.services.ui};
    if (auto user = RegisterUser(registration, name)) {
        recorder.SetCurrentUser(*user);
    } else {
        // Without a readable user list, measure under the logon name, personally.
        ReportStoreFailure(recorder,
                           "ユーザー情報 (Users.sys) を読み書きできません。個人単位で計測します。",
                           user.error());
        UserRecord logon;
        logon.Name = name;
        recorder.SetCurrentUser(logon);
    }

    std::vector<Error> bad;
    if (auto system = recorder.registry.ReadSystem(std::nullopt, &bad))
        s.CurrentSystem = *system;
    else
        ReportStoreFailure(recorder, "システム設定を読めません。", system.error());

    if (auto group = recorder.users.GetGroup(s.CurrentUser.GroupName))
        s.CurrentGroup = *group;
    else
        ReportStoreFailure(recorder, "グループ情報 (Group.sys) を読めません。", group.error());

    if (auto unit = recorder.registry.ReadUnitSystem(std::nullopt, MeasureKind::CurrentUnit, &bad))
        s.CurrentUnitSystem = *unit;
    else
        ReportStoreFailure(recorder, "計測単位のシステム設定を読めません。", unit.error());
    ReportBadValues(recorder, bad);
}

void ReloadUserState(Recorder& recorder)
{
    RunState& s = recorder.state;
    const ClockMark now = recorder.services.clock.Now();
    std::vector<Error> bad;
    if (auto pub = recorder.registry.ReadPublicSystem(&bad))
        s.CurrentPublicSystem = *pub;
    if (auto user = recorder.users.GetUser(recorder.services.userName.UserName()))
        recorder.SetCurrentUser(*user);
    if (auto system = recorder.registry.ReadSystem(std::nullopt, &bad))
        s.CurrentSystem = *system;
    bool unread = false;
    s.CurrentDay = TodaysRecord(recorder, now, MeasureKind::Personal, unread).record;
    s.PersonalDayUnread = unread ? std::optional<ClockMark>(now) : std::nullopt;
    s.UnitDayUnread.reset();
    if (!s.IsPersonal()) {
        if (auto unit =
                recorder.registry.ReadUnitSystem(std::nullopt, MeasureKind::CurrentUnit, &bad))
            s.CurrentUnitSystem = *unit;
        s.CurrentUnitDay = TodaysRecord(recorder, now, MeasureKind::CurrentUnit, unread).record;
        s.UnitDayUnread = unread ? std::optional<ClockMark>(now) : std::nullopt;
        if (s.CurrentUser.AccessMode == 2) {
            if (auto group = recorder.users.GetGroup(s.CurrentUser.GroupName))
                s.CurrentGroup = *group;
        }
    }
    ReportBadValues(recorder, bad);
}

void StartMeasurement(Recorder& recorder, MeasurementHost& host, bool countersTakenOver)
{
    RunState& s = recorder.state;
    Ui& ui = recorder.services.ui;
    Clock& clock = recorder.services.clock;

    LoadUserState(recorder);
    recorder.locations.MakeFolders(recorder.services.fs);

    SystemRecord& system = s.CurrentSystem;
    if (system.DayGraphMax < 0 || system.DayGraphMax > 3600)
        system.DayGraphMax = 3600;
    if (system.MonthGraphMax < 0 || system.MonthGraphMax > 86400)
        system.MonthGraphMax = 86400;
    if (system.YearGraphMax < 0 || system.YearGraphMax > 2678400)
        system.YearGraphMax = 2678400;
    FollowRegistrySave(s.Saving, ui, recorder.log, recorder.registry.WriteSystem(system));

    CheckRecordFile(recorder);

    if (!s.CurrentPublicSystem.Completed) {
        ui.ShowMessage();
        ui.ShowMessage("前回、あなた又は他のユーザーの使用時にｼｽﾃﾑﾀﾞｳﾝ(異常終了)"
                       "しています。ｺﾝﾋﾟｭｰﾀｰのチェックをお勧めします。");
    }
    if (!UnitSummary(s).Completed && system.MSG) {
        ui.ShowMessage();
        ui.ShowMessage("前回使用時はｼｽﾃﾑﾀﾞｳﾝしています。キャッシュによる損失がない限り計測時間誤差"
                       "はほぼありません。");
        if (TrimSpaces(system.ActivedApplication).empty())
            ui.ShowMessage("アクティブだったウインドウは取得できませんでした。");
        else
            ui.ShowMessage("アクティブだったウインドウは｢" + system.ActivedApplication +
                           "｣だと思われます。以後、ご注意ください。");
    }

    // A count at its limit stays there: wrapping would turn it negative and spread into every
    // sum made from it.
    HeldCounters counts;
    HeldCounters unitCounts;
    counts.CountOne(s.CurrentPublicSystem.StartingTimes, "PublicSystem.StartingTimes");
    s.CurrentPublicSystem.Completed = false;
    counts.CountOne(system.StartingTimes, "CurrentSystem.StartingTimes");
    system.Completed = false;
    unitCounts.CountOne(s.CurrentUnitSystem.StartingTimes, "CurrentUnitSystem.StartingTimes");
    s.CurrentUnitSystem.Completed = false;

    if (system.MSG) {
        ui.ShowMessage();
        ui.ShowMessage(std::string("今から ") + kProgramTitle + " 起動しますね。");
        ui.ShowMessage("計測するための準備をします。");
    }

    const ClockMark now = clock.Now();
    bool unitUnread = false;
    bool personalUnread = false;
    const bool seenToday =
        TodaysRecord(recorder, now, MeasureKind::CurrentUnit, unitUnread).number != 0;
    s.CurrentDay = TodaysRecord(recorder, now, MeasureKind::Personal, personalUnread).record;
    if (seenToday) {
        if (system.MSG)
            ui.ShowMessage("今日あなたと一度お会いしていますね。");
    } else if (system.MSG) {
        ui.ShowMessage("今日あなたにお会いするのは初めてですね。");
        if (system.MSGCount <= 49)
            ++system.MSGCount;
    }
    counts.CountOne(s.CurrentDay.Times, "CurrentDay.Times");

    s.CurrentUnitDay = TodaysRecord(recorder, now, MeasureKind::CurrentUnit, unitUnread).record;
    unitCounts.CountOne(s.CurrentUnitDay.Times, "CurrentUnitDay.Times");
    // A personal user's unit records are the personal ones again and are not written back.
    counts.Log(recorder.log, "StartMeasurement");
    if (!s.IsPersonal())
        unitCounts.Log(recorder.log, "StartMeasurement");

    // A record that could not be read is not written over with a blank one: the tick reads it
    // again before its first write and adds to it.
    s.PersonalDayUnread = personalUnread ? std::optional<ClockMark>(now) : std::nullopt;
    s.UnitDayUnread = unitUnread ? std::optional<ClockMark>(now) : std::nullopt;
    if (!personalUnread)
        SaveToday(recorder, s.CurrentDay, MeasureKind::Personal);
    if (!s.IsPersonal() && !unitUnread)
        SaveToday(recorder, s.CurrentUnitDay, MeasureKind::CurrentUnit);

    SetLast(system.Last, now);
    SetLast(s.CurrentUnitSystem.Last, now);
    // The start is counted in all three records at once, so an end here cannot count it in
    // one record and not in another.
    FollowRegistrySave(
        s.Saving, ui, recorder.log,
        recorder.registry.WriteCounted(s.CurrentPublicSystem, system,
                                       s.IsPersonal() ? nullptr : &s.CurrentUnitSystem));

    if (system.MSG)
        ui.ShowMessage("システムトレイにアイコンを挿入しています・・・・");
    host.ResetTrayIcon();

    if (system.MSG) {
        const GroupSystemRecord unit = UnitSummary(s);
        ui.ShowMessage("処理を終わりますね。");
        ui.ShowMessage();
        ui.ShowMessage("つづいて総合情報の報告に入ります。");
        ui.ShowMessage(StampOf(unit.Start) + " から計測を開始していて、" + StampOf(unit.Last) +
                       " が最終計測日付として記録されています。");
        ui.ShowMessage("記録されている使用時間は " + std::to_string(unit.Time) +
                       " 秒ですから、約 " + Hours(unit.Time) + " 時間ということになりますね。");
        ui.ShowMessage("今回の起動も含め、今までに " + std::to_string(unit.StartingTimes) +
                       " 回起動しています。");
        ui.ShowMessage("そのうち、正常終了が " + std::to_string(unit.EndingTimes) +
                       " 回ですからシステムダウンは " +
                       std::to_string(unit.StartingTimes - unit.EndingTimes - 1) +
                       " 回起こっています。");
        ui.ShowMessage("超過計測開始時間は " + std::to_string(system.OverLapTime) +
                       " 分に設定されています。");
        ui.ShowMessage(std::string("起動時のメッセージは「あり」になっていて(当たり前ですね)、") +
                       (system.MSGAI ? "お話しするときには自己学習しますね。"
                                     : "お話しするとき自己学習はしませんね。"));
        ui.ShowMessage();
        ui.ShowMessage("その他拡張機能の設定は・・・・");
        ui.ShowMessage(system.KeepWatchApplication
                           ? "いつもアクティブ・アプリケーションの監視をしますね。"
                           : "アクティブなアプリケーションの監視はしませんよ。");
        ui.ShowMessage(system.CheckFreeSpace
                           ? "Windows ドライブの空き容量チェックをするように指示されています。"
                           : "ドライブの空き容量チェックはしません。");
        ui.ShowMessage(system.Timer ? "タイマーは作動するよう設定されています。"
                                    : "タイマーのスイッチは切りますね。");
        ui.ShowMessage(system.FileBackup
                           ? "起動時(日付変更後)にファイルのバックアップをとっています。"
                           : "現在バックアップはとっていません。");
        const std::string unitFile =
            recorder.records.PathOf(MeasureKind::CurrentUnit, std::nullopt);
        const auto size = recorder.services.fs.FileSize(unitFile);
        const std::uint64_t bytes = size && *size ? **size : 0;
        ui.ShowMessage("記録ファイルサイズはただ今 " + std::to_string(bytes) + "B で、" +
                       std::to_string(bytes / kDayRecordSize) + "日分のデータが格納されています。");
    }

    s.Ticks.InputedPassWord = false;

    if (!countersTakenOver) {
        const std::int32_t t = TickSecond(clock);
        s.Ticks.Save = clock.Now();
        s.Ticks.SecondInTime = t;
        s.Ticks.MinuteInTime = t;
        s.Ticks.HourInTime = t;
        s.Ticks.DayInTime = t;
        s.Ticks.SystemInTime = t;
        s.Ticks.MinusSecond = (system.OverLapTime == 0 || system.OverLapTime > t / 60) ? 0 : t;
    }

    host.StartTimer();

    if (system.MSG) {
        ui.ShowMessage();
        ui.ShowMessage("Kalvorin 起動しました・・・・・");
        ui.ShowMessage();
        ui.ShowMessage();
        ui.ShowMessage(
            GreetingOfTheDay(system.MSGCount, clock.Now(),
                             MakeUniformRandom(static_cast<std::uint32_t>(clock.TickCountMs()))));
    }
}

bool LeaveRestorationMode(Recorder& recorder, MeasurementHost& host)
{
    Ui& ui = recorder.services.ui;
    ui.ShowMessage();
    ui.ShowMessage("Exit Restoretion Mode......");
    StartMeasurement(recorder, host, false);
    recorder.state.RestorationMode = false;
    return recorder.state.CurrentSystem.ShowSysInfo;
}

} // namespace kalvora
