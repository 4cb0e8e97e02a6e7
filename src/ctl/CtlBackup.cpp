#include "backup/BackupSet.h"
#include "backup/SystemRestore.h"
#include "backup/UndoRestore.h"
#include "ctl/Commands.h"
#include "ctl/CtlStore.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/SingleInstance.h"
#include "platform/UserName.h"
#include "runtime/NullUi.h"
#include "storage/Locations.h"
#include "storage/SqliteSettingsStore.h"

#include <cerrno>
#include <unistd.h>

namespace kalvora::ctl {

// Beside a running recorder: the settings are read in one view of the store and each file is
// read whole, so the set is what the recorder had saved at one moment.
int RunBackup(Context& ctx)
{
    if (!ctx.args.empty())
        return UsageError(ctx, "使い方: kalvoctl backup");
    auto store = OpenStoreToRead(ctx);
    if (!store)
        return Failure(ctx, store.error().description);
    // The store is only read; the new set is built beside BackUp/ in the program folder. On a
    // read-only copy of the folder that is the one thing that fails, and the message says so.
    if (::access(ctx.home.c_str(), W_OK) != 0)
        return Failure(ctx, "バックアップに失敗しました。プログラムフォルダ " + ctx.home +
                                " に書き込めないため、" + std::string(kBackupFolder) +
                                "/ を作れません: " + ErrnoDescription(errno));
    UserRecord user;
    user.Name = SystemUserName().UserName();
    Locations locations(ctx.home, user);
    NullUi ui;
    BackupServices s{PosixFiles(), **store, locations, ui};
    // The running user's record is marked completed only when no recorder is measuring it;
    // the lock is let go at once, so a recorder starting meanwhile is not turned away.
    bool idle = false;
    {
        auto claim = SingleInstance::Claim(ctx.home);
        idle = claim && claim->Role() != InstanceRole::Second;
    }
    auto done = SystemBackup(s, SystemClock().Now(),
                             idle ? std::optional<std::string>(user.Name) : std::nullopt);
    if (!done)
        return Failure(ctx, "バックアップに失敗しました。以前のバックアップはそのままです: " +
                                done.error().description);
    ctx.out << "バックアップしました。\n"
            << BackupInfoText(BackupDate(PosixFiles(), ctx.home)) << "\n";
    return 0;
}

int RunRestore(Context& ctx)
{
    const bool undo = ctx.args.size() == 2 && ctx.args[0] == "--undo" && ctx.args[1] == "--yes";
    if (!undo && (ctx.args.size() != 1 || ctx.args[0] != "--yes"))
        return UsageError(ctx,
                          "使い方: kalvoctl restore [--undo] --yes (すべての記録をバックアップで"
                          "置き換えます。--undo は最後の復元の前の状態に戻します)");
    std::optional<SingleInstance> claim;
    if (auto refused = RefusedWhileRecording(ctx, claim))
        return *refused;
    // What was cut off is now complete; a new restore or undo on top of it, which would replace
    // the way back, is asked for anew.
    const std::string notNow = std::string("新たな") + (undo ? "取り消し" : "復元") +
                               "は行っていません。必要ならもう一度実行してください。\n";
    if (ctx.settledRestore) {
        ctx.out << notNow;
        return 0;
    }
    auto store = OpenStoreToChange(ctx);
    if (!store)
        return Failure(ctx, store.error().description);
    Locations locations(ctx.home);
    NullUi ui;
    BackupServices s{PosixFiles(), **store, locations, ui};
    auto done = undo ? UndoRestore(s) : SystemRestore(s);
    if (!done)
        return Failure(ctx, done.error().description);
    if (*done != RestoreRun::Done) {
        ctx.out << (*done == RestoreRun::CompletedEarlierRestore
                        ? "中断されていた復元を完了しました。\n"
                        : "中断されていた復元の取り消しを完了しました。\n")
                << notNow;
        return 0;
    }
    if (undo) {
        ctx.out << "最後の復元の前の状態に戻しました。\n"
                << "戻す前の状態は " << ctx.home << kRestoreUndoFolder
                << "/ に残してあります (もう一度 --undo で戻せます)。\n";
        return 0;
    }
    ctx.out << "　復元は完了しました。\n"
            << "元の状態は " << ctx.home << kRestoreUndoFolder << "/ に残してあります。\n";
    return 0;
}

} // namespace kalvora::ctl
