#include "backup/SystemRestore.h"
#include "backup/UndoRestore.h"
#include "backup/UserRestore.h"
#include "ctl/Commands.h"
#include "ctl/CtlStore.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/UserName.h"
#include "runtime/NullUi.h"
#include "storage/ErrorLog.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/SqliteSettingsStore.h"
#include "storage/UserFiles.h"
#include "users/MoveIntent.h"

namespace kalvora::ctl {
namespace {

// What the recorder's start completes or undoes before it reads anything; nullopt when the
// folder is settled.
std::optional<std::string> Settle(Context& ctx)
{
    FileSystem& fs = PosixFiles();
    // Without a settings store nothing can have been cut off half-way.
    if (!fs.IsPlainFile(ctx.home + "Registry.db"))
        return std::nullopt;
    auto store = OpenStoreToChange(ctx);
    if (!store)
        return store.error().description;
    UserRecord user;
    user.Name = SystemUserName().UserName();
    Locations locations(ctx.home, user);
    NullUi ui;
    BackupServices backup{fs, **store, locations, ui};
    auto restored = FinishInterruptedRestore(backup);
    if (!restored)
        return "中断された復元を完了できません: " + restored.error().description;
    if (*restored) {
        ctx.out << "中断されていた復元を完了しました。\n";
        ctx.settledRestore = true;
    }
    auto undone = FinishInterruptedUndo(backup);
    if (!undone)
        return "中断された復元の取り消しを完了できません: " + undone.error().description;
    if (*undone) {
        ctx.out << "中断されていた復元の取り消しを完了しました。\n";
        ctx.settledRestore = true;
    }
    if (auto done = FinishInterruptedUserRestore(backup); !done)
        return "中断されたユーザーの復元を元に戻せません: " + done.error().description;
    UserFiles users(fs, locations);
    RegistryRecords registry(**store, locations);
    ErrorLog log(fs, locations, SystemClock(), SystemUserName());
    GroupServices group{users, registry, **store, locations, fs, ui, log};
    auto recovered = RecoverMove(group);
    if (!recovered)
        return "途中で止まったグループの移動を元に戻せません: " + recovered.error();
    if (*recovered)
        ctx.out << "途中で止まったグループの移動を元に戻しました。\n";
    return std::nullopt;
}

} // namespace

std::optional<int> RefusedWhileRecording(Context& ctx, std::optional<SingleInstance>& claim)
{
    auto claimed = SingleInstance::Claim(ctx.home);
    if (!claimed)
        return Failure(ctx, "プログラムフォルダを確保できません: " + claimed.error().description);
    if (claimed->Role() == InstanceRole::Second)
        return Failure(ctx,
                       "kalvo が記録中のため変更できません。kalvo を終了してから実行してください");
    claim.emplace(std::move(*claimed));
    if (auto unsettled = Settle(ctx))
        return Failure(ctx, *unsettled + " (何も変更していません)");
    return std::nullopt;
}

} // namespace kalvora::ctl
