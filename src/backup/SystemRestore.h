#pragma once

#include "backup/BackupSet.h"
#include "storage/SettingsStore.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

// A backup set read and checked whole: the settings it restores and the files it copies,
// each path inside the program folder.
struct CheckedBackup {
    std::string date;
    // Settings sections with their pairs, in the order they are written.
    std::vector<std::pair<std::string, SettingValues>> sections;
    // Backup file → path below the program folder ("Personal/taro/Kalvo.KVD").
    std::vector<std::pair<std::string, std::string>> files;
};

// Reads nothing but BackUp/ and refuses, with the reason, a missing or incomplete set, a
// file that is not a whole number of records, an INI file or list that does not read, and
// a name that could not become a folder.
Result<CheckedBackup> CheckBackup(BackupServices& s);

inline constexpr std::string_view kRestoreUndoFolder = "RestoreUndo";

// What a restore or an undo did: its own work, or only the completion of one that was cut off
// earlier (then nothing more: a second one would replace the way back).
enum class RestoreRun { Done, CompletedEarlierRestore, CompletedEarlierUndo };

// How a restore or an undo that stopped after its swap is completed without a second one.
inline constexpr std::string_view kSettleAdvice =
    "Kalvora を起動するか、データを変更する kalvoctl のコマンド (kalvoctl restore --yes など) を"
    "実行すると続きから完了します。元に戻すための状態はそのまま残ります。";

// Checks the set, builds the new tree and a copy of the settings beside the old ones, then
// moves the old tree into RestoreUndo/, puts the new tree in place by rename, writes every
// setting in one transaction and marks RestoreUndo/ whole. A failure before the swap changes
// nothing, the previous RestoreUndo/ included; the daily copies of every personal folder are
// carried into the new tree. A restore or undo cut off earlier is only completed.
Result<RestoreRun> SystemRestore(BackupServices& s);

// Completes a restore that was killed while swapping (its marker is in the staging folder),
// or drops staging folders that never began to swap; true when it completed one. Run before
// anything reads the tree.
Result<bool> FinishInterruptedRestore(BackupServices& s);

// Completes a restore or an undo cut off after its swap began; what it completed, if anything.
Result<std::optional<RestoreRun>> CompleteEarlierRun(BackupServices& s);

// A restore began to swap and has not finished: the tree may already be the restored one.
bool RestoreUnfinished(BackupServices& s);

} // namespace kalvora
