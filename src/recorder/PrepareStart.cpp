#include "recorder/PrepareStart.h"

#include "backup/BackupSet.h"
#include "backup/SystemRestore.h"
#include "backup/UndoRestore.h"
#include "backup/UserRestore.h"
#include "base/AsciiText.h"
#include "base/Cp932.h"
#include "platform/FileSystem.h"
#include "platform/UserName.h"
#include "recorder/DailyCopy.h"
#include "recorder/Migration.h"
#include "recorder/Startup.h"
#include "runtime/FailureReports.h"
#include "runtime/Recorder.h"
#include "runtime/Ui.h"
#include "storage/SettingsStore.h"
#include "storage/UserRecordCodec.h"
#include "users/MoveIntent.h"

#include <algorithm>
#include <cctype>

namespace kalvora {
namespace {

constexpr const char* kProgramFiles[] = {"Kalvo.exe", "UnInstal.exe", "Kalvo.hlp",
                                         "Kalvo.cnt", "ReadMe.txt",   "!!必読!!.txt"};

bool IsProgramFileName(const std::string& name)
{
    return std::any_of(std::begin(kProgramFiles), std::end(kProgramFiles),
                       [&](const char* p) { return EqualsIgnoringAsciiCase(name, p); });
}

std::string Trim(const std::string& line)
{
    return std::string(TrimChars(line, " \t\r\n"));
}

} // namespace

void ProcessDeleteList(Recorder& recorder)
{
    FileSystem& fs = recorder.services.fs;
    const std::string list = recorder.locations.DataPath("Delete.lst", MeasureKind::ProgramFolder);
    const auto size = fs.FileSize(list);
    if (!size || !*size)
        return;
    std::string text;
    if (auto bytes = fs.ReadAll(list)) {
        auto decoded = FromCp932(*bytes);
        text = decoded ? *decoded : *bytes;
    }
    std::string refused;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        const std::string line =
            Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (line.empty())
            break;
        if (IsProgramFileName(NameOf(line)) && fs.IsPlainFile(line))
            (void)fs.Remove(line);
        else
            refused += line + "\r\n";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (!refused.empty()) {
        if (auto log = recorder.log.OpenLog()) {
            (void)log->Write(
                "Delete.lst "
                "の次の行はプログラムのファイルではないので削除しませんでした。\r\n\r\n" +
                refused + "\r\n");
            (void)recorder.log.WriteLogStamp(*log);
        }
    }
    (void)fs.Remove(list);
    recorder.services.ui.ShowMessage("前のファイルを削除しました。");
}

EntryResult PrepareStart(Recorder& recorder)
{
    RunState& s = recorder.state;
    Ui& ui = recorder.services.ui;
    const std::string folder = recorder.locations.ProgramFolder();

    s.RestorationMode = true;
    // A logon name that would leave its folder is never used, not even to register it.
    if (const std::string name = recorder.services.userName.UserName();
        !TrimSpaces(name).empty() && !IsSafePathName(name)) {
        ui.MessageBox("fMain", "ログオン名「" + name +
                                   "」はフォルダ名に使えないため、このユーザーでは計測できません。"
                                   "終了します。");
        return {EntryOutcome::End, false};
    }
    // A restore killed while swapping is completed before anything reads the tree.
    BackupServices backup{recorder.services.fs, recorder.services.store, recorder.locations, ui};
    if (auto finished = FinishInterruptedRestore(backup); !finished)
        ReportStoreFailure(recorder, "中断された復元を完了できません。", finished.error());
    else if (*finished)
        ui.ShowMessage("中断されていた復元を完了しました。");
    if (auto finished = FinishInterruptedUndo(backup); !finished)
        ReportStoreFailure(recorder, "中断された復元の取り消しを完了できません。",
                           finished.error());
    else if (*finished)
        ui.ShowMessage("中断されていた復元の取り消しを完了しました。");
    RecoverBackupSwap(recorder.services.fs, folder);
    if (auto finished = FinishInterruptedUserRestore(backup); !finished)
        ReportStoreFailure(recorder, "中断されたユーザーの復元を元に戻せません。",
                           finished.error());

    std::vector<Error> bad;
    if (auto pub = recorder.registry.ReadPublicSystem(&bad))
        s.CurrentPublicSystem = *pub;
    else
        ReportStoreFailure(recorder, "プログラムの記録を読めません。", pub.error());
    ReportBadValues(recorder, bad);

    ProcessDeleteList(recorder);

    const EntryResult version = VersionStep(recorder);
    if (version.outcome == EntryOutcome::End)
        return version;

    if (auto leftovers = recorder.services.fs.List(folder, "Movrant.*");
        leftovers && !leftovers->empty()) {
        const std::string text = std::string("Quillavet の記録が残っています。") + kProgramTitle +
                                 " にはコンパイラが付いていませんので、別途作者から提供されるコンパ"
                                 "イラを使ってコンパイルしてください。\r\nこのまま計測しますか？";
        if (ui.MessageBox("fMain", text, MsgStyle::YesNo) != MsgAnswer::Yes)
            return {EntryOutcome::End, false};
    }

    // A stored absolute folder is resolved again, so that a link or another spelling of this
    // folder is no move; a relative one could name any folder and always asks.
    const std::string& stored = s.CurrentPublicSystem.Path;
    if (!EqualsIgnoringAsciiCase(stored.starts_with('/') ? CanonicalFolder(stored) : stored,
                                 folder)) {
        const std::string text =
            "警告!!!!\r\n前回と記録フォルダは" + s.CurrentPublicSystem.Path +
            "です。各ファイルが発見できない可能性があり、このまま計測すると記録が狂う可能性がありま"
            "す。損害を最小に止めるためにも元のフォルダに戻してから起動し直してください。\r\n\r\n強"
            "制的に今のフォルダで起動しますか？";
        if (ui.MessageBox("fMain", text, MsgStyle::YesNo) != MsgAnswer::Yes)
            return {EntryOutcome::End, false};
    }

    s.CurrentPublicSystem.Path = folder;
    if (auto w = recorder.registry.WritePublicSystem(s.CurrentPublicSystem); !w)
        ReportStoreFailure(recorder, "プログラムの記録を書き込めません。", w.error());

    // Registering appends to Users.sys, over a partial record at its end.
    for (const auto& [name, length] :
         {std::pair{"Users.sys", kUserRecordLength}, std::pair{"Group.sys", kGroupRecordLength}}) {
        const std::string path = recorder.locations.DataPath(name, MeasureKind::ProgramFolder);
        (void)KeepDamagedFile(recorder, path, length);
    }
    // A join or a leave cut off by a crash is undone before anything is measured into the unit.
    GroupServices group{recorder.users,     recorder.registry,    recorder.services.store,
                        recorder.locations, recorder.services.fs, ui,
                        recorder.log};
    if (auto recovered = RecoverMove(group); !recovered) {
        ui.MessageBox("fMain", "途中で止まったグループの移動を元に戻せません。\r\n" +
                                   recovered.error() + "\r\n終了します。");
        return {EntryOutcome::End, false};
    }
    LoadUserState(recorder);
    recorder.locations.MakeFolders(recorder.services.fs);
    return version;
}

} // namespace kalvora
