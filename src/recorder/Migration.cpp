#include "recorder/Migration.h"

#include "base/AsciiText.h"
#include "base/ProgramVersion.h"
#include "base/ValueText.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TickSecond.h"
#include "platform/UserName.h"
#include "recorder/ConvertOldFiles.h"
#include "runtime/FailureReports.h"
#include "runtime/Recorder.h"
#include "runtime/StateDefaults.h"
#include "runtime/Ui.h"
#include "storage/IniFile.h"
#include "storage/IniRecords.h"
#include "storage/SettingsStore.h"

namespace kalvora {
namespace {

constexpr int kCurrentVersion = kProgramVersionNumber;

const std::string kOverwritten =
    "古いバージョンが削除されて、本バージョンが上書きされています。この方法は計測時間が狂うため、"
    "次回からはテンポラリフォルダを利用しての方法にしてください。詳しくはヘルプに書いてあります。";
const std::string kCompile = "ファイルをコンパイルします。処理に時間がかかるかもしれませんので気長"
                             "にお待ちください。";

// The old and the new program share the program folder here: an empty stored folder, or one
// that names this folder however it is spelled, is this folder.
bool IsProgramFolder(const std::string& stored, const std::string& folder)
{
    const std::string trimmed(TrimSpaces(stored));
    if (trimmed.empty())
        return true;
    return EqualsIgnoringAsciiCase(trimmed.starts_with('/') ? CanonicalFolder(trimmed) : trimmed,
                                   folder);
}

std::string VersionText(std::int32_t version)
{
    const std::int32_t hundredths = version % 100;
    return std::to_string(version / 100) + "." + (hundredths < 10 ? "0" : "") +
           std::to_string(hundredths);
}

void Log(Recorder& recorder, const std::string& text)
{
    if (auto log = recorder.log.OpenLog()) {
        (void)log->Write(text + "\r\n\r\n");
        (void)recorder.log.WriteLogStamp(*log);
    }
}

// A line of the message window that the error log keeps as well.
void Tell(Recorder& recorder, const std::string& line)
{
    recorder.services.ui.ShowMessage(line);
    Log(recorder, line);
}

// The conversion stopped: what is on disk is converted again at the next start, so nothing
// is measured on top of half-converted data.
EntryResult Refuse(Recorder& recorder, const std::string& what, const Error& error)
{
    const std::string detail = std::to_string(error.code) + ":" + error.description;
    Log(recorder, what + "\r\n\r\n" + detail);
    Ui& ui = recorder.services.ui;
    ui.ShowMessage();
    ui.ShowMessage(what);
    ui.ShowMessage(detail);
    ui.MessageBox("fMain",
                  what + "\r\n" + detail +
                      "\r\n\r\n古いバージョンの記録はそのまま残っていて、次の起動でもう一度変換しま"
                      "す。終了します。");
    return {EntryOutcome::End, false};
}

// Waits out the turn of the hour, then opens the link; false when no older copy answers.
bool StartLink(Recorder& recorder, OlderCopyLink& link)
{
    Ui& ui = recorder.services.ui;
    for (;;) {
        const std::int32_t minute = recorder.services.clock.Now().Minute;
        if (minute != 0 && minute != 58 && minute != 59)
            break;
        ui.MessageBox("fMain", std::string("時刻が不適当です。2-3分お待ちください・・・・・\r\n") +
                                   kProgramTitle +
                                   " は時間単位で記録を処理するので時刻の変わり目に処理をしていると"
                                   "結果は保証できません。**:01 "
                                   "になるのを確認のうえ、続行してください。");
    }
    ui.ShowMessage();
    ui.ShowMessage(std::string("現在動作中の ") + kProgramTitle + " と DDE で通信を開始します。");
    return link.Open();
}

// After a link that did not come about: false when the user ends here.
bool ContinueWithoutLink(Ui& ui)
{
    if (ui.MessageBox(
            "fMain",
            "DDE通信が開始できません。\r\n旧版が起動されていません。またはタイムアウトしま"
            "す。続行してよろしいですか？　致命的なエラーは発生しないものと思われます。",
            MsgStyle::YesNo) == MsgAnswer::Yes)
        return true;
    ui.MessageBox("fMain", "終了します。このエラーは対処できません。");
    return false;
}

void TakeOverVersion1(Recorder& recorder, OlderCopyLink& link)
{
    Ui& ui = recorder.services.ui;
    Clock& clock = recorder.services.clock;
    TickCounters& t = recorder.state.Ticks;
    const auto ask = [&](const char* question, std::int32_t& field) {
        if (auto answer = link.Ask(question))
            field = LeadingInteger(*answer);
    };
    ui.ShowMessage("時計測開始カウントを取得しています。");
    ask("What HourInTime", t.SecondInTime);
    ui.ShowMessage("日計測開始カウントを取得しています。");
    ask("What DayInTime", t.DayInTime);
    ui.ShowMessage("システム計測開始カウントを取得しています。");
    ask("What SystemInTime", t.SystemInTime);
    ui.ShowMessage("システム情報を取得しています。");
    (void)link.Ask("What Save.hour");
    ask("What MinusSecond", t.MinusSecond);
    ui.ShowMessage("環境を整備しています。");
    t.MinuteInTime = TickSecond(clock);
    t.HourInTime = t.MinuteInTime;
    t.Save = clock.Now();
    t.Save.Second = -1; // the first tick counts at once
    ui.ShowMessage("旧バージョンを強制終了させています。");
    link.Poke("Do UnloadSystem");
    link.Close();
    ui.ShowMessage("DDE 通信を終了しました。");
}

// The hand-over file of the old copy, only when it wrote every counter: a short one would
// leave a tick base at 0 and book the whole uptime into one hour.
std::optional<TickCounters> ReadHandOver(FileSystem& fs, const std::string& folder)
{
    static constexpr const char* kKeys[] = {
        "SecondInTime", "MinuteInTime", "HourInTime",     "DayInTime", "SystemInTime",
        "Save.Second",  "Save.Minute",  "Save.Hour",      "Save.Day",  "Save.Month",
        "Save.Year",    "MinusSecond",  "InputedPassWord"};
    constexpr std::string_view kAbsent = "\x01";
    auto doc = IniDocument::Load(fs, folder + "Public.ini");
    if (!doc)
        return std::nullopt;
    for (const char* key : kKeys) {
        auto text = doc->ReadText(kIniSection, key, kAbsent);
        if (!text || *text == kAbsent)
            return std::nullopt;
    }
    auto counters = ReadPublic(fs, folder);
    if (!counters)
        return std::nullopt;
    return *counters;
}

bool TakeOverVersion200(Recorder& recorder, OlderCopyLink& link)
{
    Ui& ui = recorder.services.ui;
    FileSystem& fs = recorder.services.fs;
    const std::string& folder = recorder.locations.ProgramFolder();
    ui.ShowMessage("システム情報を提出させています。");
    link.Poke("WritePublic");
    link.Wait(2000);
    ui.ShowMessage("システム情報を読み込んでいます。");
    const auto counters = ReadHandOver(fs, folder);
    DeleteFileQuietly(fs, folder + "Public.ini");
    if (!counters) {
        link.Close();
        return false;
    }
    recorder.state.Ticks = *counters;
    ui.ShowMessage("旧バージョンを強制終了させています。");
    link.Poke("SystemDown");
    link.Close();
    ui.ShowMessage("DDE 通信を終了しました。");
    return true;
}

void ShowCompleted(Ui& ui, std::int32_t oldVersion)
{
    ui.ShowMessage("バージョンアップは完了しました。");
    ui.ShowMessage();
    ui.ShowMessage("今まで Version " + VersionText(oldVersion) +
                   " のご使用ありがとうございました。m(_ _)m");
}

// Day records of version 1 lay in the program folder; they become the user's. A personal file
// that is already there is never replaced.
void MoveOldDays(Recorder& recorder, const std::string& userName)
{
    FileSystem& fs = recorder.services.fs;
    const std::string from = recorder.locations.DataPath("Kalvo.KVD", MeasureKind::ProgramFolder);
    const std::string to =
        recorder.locations.DataPath("Kalvo.KVD", MeasureKind::Personal, userName);
    const auto there = fs.FileSize(to);
    if (fs.IsPlainFile(from) && there && !*there)
        (void)fs.Rename(from, to);
}

EntryResult UpgradeVersion1(Recorder& recorder, OlderCopyLink& link,
                            const Version1SystemRecord& old, PublicSystemRecord pub)
{
    Ui& ui = recorder.services.ui;
    FileSystem& fs = recorder.services.fs;
    RunState& s = recorder.state;
    const std::string folder = recorder.locations.ProgramFolder();
    const std::string userName(TrimSpaces(recorder.services.userName.UserName()));

    ui.ShowMessage("ユーザー情報を設定しています。");
    const NewState fresh = NewStateDefaults(recorder.services.clock.Now());
    UserRecord user = fresh.User;
    user.Name = userName;
    SystemRecord system = fresh.System;
    bool takenOver = false;
    if (IsProgramFolder(old.Path, folder)) {
        ui.ShowMessage(kOverwritten);
        ui.ShowMessage("レジストリを再編成します。");
    } else if (StartLink(recorder, link)) {
        TakeOverVersion1(recorder, link);
        takenOver = true;
    } else if (!ContinueWithoutLink(ui)) {
        return {EntryOutcome::End, false};
    }
    // A start that continues the old run is counted again by the measurement start.
    const auto starts = static_cast<std::int16_t>(old.StartingTimes - (takenOver ? 1 : 0));
    pub.StartingTimes = starts;
    system.StartingTimes = starts;

    ui.ShowMessage(kCompile);
    auto converted = ConvertOldFiles(fs, old.Version, folder);
    if (!converted)
        return Refuse(recorder, "古いバージョンのファイルを変換できません。", converted.error());
    for (const std::string& note : *converted)
        Tell(recorder, note);
    if (auto written = recorder.users.WriteUser(user, 1); !written)
        return Refuse(recorder, "ユーザー情報を書き込めません。", written.error());
    recorder.SetCurrentUser(user);

    pub.Version = static_cast<std::int16_t>(kCurrentVersion);
    pub.Path = folder;
    pub.Time = old.Time;
    pub.EndingTimes = old.EndingTimes;
    system.IsAllRight = true;
    system.Start = old.Start.Mark();
    system.Last = old.Last.Mark();
    system.Time = old.Time;
    system.EndingTimes = old.EndingTimes;
    system.OverLapTime = old.OverLapTime;
    system.DayGraphMax = old.DayGraphMax;
    system.MonthGraphMax = old.MonthGraphMax;
    system.YearGraphMax = old.YearGraphMax;
    system.MSG = old.MSG;
    system.MSGCount = old.MSGCount;
    system.MSGAI = old.MSGAI;

    ui.ShowMessage("ファイルシステムを整備します。");
    recorder.locations.MakeFolders(fs);
    MoveOldDays(recorder, userName);
    // The old tree goes and the new records come in one transaction, which is also what says
    // the conversion is done: a start cut off before it converts again.
    const std::string pubSection = RegistryRecords::kPublicSystemSection;
    const std::string sysSection =
        recorder.locations.SectionPath("System", MeasureKind::Personal, userName);
    const SettingValues pubValues = recorder.registry.PublicSystemValues(pub);
    const SettingValues sysValues = RegistryRecords::SystemValues(system);
    if (auto saved = recorder.services.store.ReplaceEverything(
            {{pubSection, pubValues}, {sysSection, sysValues}});
        !saved)
        return Refuse(recorder, "変換した記録を設定ストアに書き込めません。", saved.error());
    // The old version's read-me files go once the conversion is saved; a refused one leaves
    // the folder as it was.
    DeleteFileQuietly(fs, folder + "ReadMe.RFA");
    DeleteFileQuietly(fs, folder + "ReadMeFA.RFA");
    s.CurrentPublicSystem = pub;
    s.CurrentSystem = system;
    ShowCompleted(ui, old.Version);
    return {EntryOutcome::Measure, takenOver};
}

EntryResult UpgradeVersion200(Recorder& recorder, OlderCopyLink& link, PublicSystemRecord pub)
{
    Ui& ui = recorder.services.ui;
    FileSystem& fs = recorder.services.fs;
    RunState& s = recorder.state;
    const std::string folder = recorder.locations.ProgramFolder();
    const std::string userName(TrimSpaces(recorder.services.userName.UserName()));

    auto stored = recorder.registry.ReadSystem(userName);
    if (!stored)
        return Refuse(recorder, "ユーザーの記録を読めません。", stored.error());
    SystemRecord system = *stored;
    bool takenOver = false;
    if (IsProgramFolder(pub.Path, folder)) {
        ui.ShowMessage(kOverwritten);
    } else if (StartLink(recorder, link) && TakeOverVersion200(recorder, link)) {
        takenOver = true;
        --pub.StartingTimes;
        --system.StartingTimes;
    } else if (!ContinueWithoutLink(ui)) {
        return {EntryOutcome::End, false};
    }

    ui.ShowMessage(kCompile);
    auto converted = ConvertOldFiles(fs, 200, folder);
    if (!converted)
        return Refuse(recorder, "古いバージョンのファイルを変換できません。", converted.error());
    for (const std::string& note : *converted)
        Tell(recorder, note);
    ui.ShowMessage("ユーザー情報はそのまま使用可能です。");
    ui.ShowMessage("レジストリを微調整します。");

    pub.Version = static_cast<std::int16_t>(kCurrentVersion);
    pub.Path = folder;
    const std::string pubSection = RegistryRecords::kPublicSystemSection;
    const std::string sysSection =
        recorder.locations.SectionPath("System", MeasureKind::Personal, userName);
    std::string unitSection;
    SettingValues unitValues;
    if (takenOver) {
        // The old copy was ended without its normal end; this run continues it, so its
        // flags are no system down.
        pub.Completed = true;
        system.Completed = true;
        auto user = recorder.users.GetUser(userName);
        if (user && user->AccessMode != 0) {
            const MeasureKind kind = KindOf(user->AccessMode);
            const std::optional<std::string> unitName =
                kind == MeasureKind::Group ? std::optional(user->GroupName) : std::nullopt;
            if (auto unit = recorder.registry.ReadUnitSystem(unitName, kind)) {
                unit->Completed = true;
                unitSection = recorder.locations.SectionPath("System", kind, unitName);
                unitValues = RegistryRecords::UnitSystemValues(*unit);
            }
        }
    }
    const SettingValues pubValues = recorder.registry.PublicSystemValues(pub);
    const SettingValues sysValues = RegistryRecords::SystemValues(system);
    std::vector<SectionValues> sections{{pubSection, pubValues}, {sysSection, sysValues}};
    if (!unitSection.empty())
        sections.push_back({unitSection, unitValues});
    if (auto saved = recorder.services.store.SaveSections(sections); !saved)
        return Refuse(recorder, "変換した記録を設定ストアに書き込めません。", saved.error());
    DropConversionLeftovers(fs, folder);
    s.CurrentPublicSystem = pub;
    s.CurrentSystem = system;

    ui.ShowMessage("ファイルシステムを整備します。");
    recorder.locations.MakeFolders(fs);
    ShowCompleted(ui, 200);
    return {EntryOutcome::Measure, takenOver};
}

} // namespace

EntryResult VersionStep(Recorder& recorder)
{
    NoOlderCopy none;
    return VersionStep(recorder, none);
}

EntryResult VersionStep(Recorder& recorder, OlderCopyLink& link)
{
    Ui& ui = recorder.services.ui;
    SettingsStore& store = recorder.services.store;
    RunState& s = recorder.state;

    const auto v1Text = store.GetValue("System", "Version", "-1");
    const auto v1Number = v1Text ? ParseInt32Text(*v1Text) : Result<std::int32_t>(-1);
    const std::int32_t v1 = v1Number.value_or(-1);
    // The version-1 path wipes every setting: only where no later version ever wrote its own.
    const auto publicText = store.GetValue(RegistryRecords::kPublicSystemSection, "Version", "0");
    const bool noLaterVersion = publicText && ParseInt32Text(*publicText).value_or(-1) == 0;
    const auto stored = recorder.registry.ReadPublicSystem();
    const std::int32_t version = stored ? stored->Version : 0;

    // Version-1 data of an unknown version is no first installation: it is neither converted
    // nor stamped with this version, so every start tells it and a mended value converts.
    if (!v1Number && noLaterVersion) {
        ui.ShowMessage();
        Tell(recorder, "古いバージョンの設定 [System] Version = \"" + *v1Text +
                           "\" を数値として読めないため、古いバージョンの記録は変換しません。古い"
                           "記録はそのまま残して計測します。");
        return {};
    }
    if (v1 > 0 && noLaterVersion) {
        auto old = recorder.registry.ReadVersion1System();
        if (!old)
            return Refuse(recorder, "古いバージョンの設定を読めません。", old.error());
        return UpgradeVersion1(recorder, link, *old, stored ? *stored : PublicSystemRecord{});
    }
    if (version == kCurrentVersion) {
        DropConversionLeftovers(recorder.services.fs, recorder.locations.ProgramFolder());
        return {};
    }
    if (version == 200)
        return UpgradeVersion200(recorder, link, *stored);
    if (version > kCurrentVersion) {
        const int answer = ui.MessageBox(
            "fMain",
            std::string(kProgramTitle) +
                " が作成する設定保存レジストリが新しいバージョン用になっています。強制解析しますか"
                "？強制解析を行なわない場合は終了し、行なった場合は本バージョンに書き換えます。",
            MsgStyle::YesNo);
        if (answer != MsgAnswer::Yes)
            return {EntryOutcome::End, false};
    } else if (version == 0) {
        ui.ShowMessage();
        ui.ShowMessage(
            "スタートアップには必ず登録して下さいね。でないと非常にまずいことに・・・・・");
    }
    s.CurrentPublicSystem.Version = kCurrentVersion;
    s.CurrentPublicSystem.Path = recorder.locations.ProgramFolder();
    if (auto w = recorder.registry.WritePublicSystem(s.CurrentPublicSystem); !w)
        ReportStoreFailure(recorder, "プログラムの記録を書き込めません。", w.error());
    return {};
}

} // namespace kalvora
