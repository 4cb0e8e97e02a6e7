#pragma once

#include "backup/BackupSet.h"
#include "storage/SettingsStore.h"

#include <string>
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

// Checks the set, builds the new tree beside the old one, moves the old tree and a copy of
// the settings into RestoreUndo/, puts the new tree in place by rename and writes every
// setting in one transaction. A failure before the swap changes nothing; the daily copies of
// every personal folder are carried into the new tree.
Status SystemRestore(BackupServices& s);

// Completes a restore that was killed while swapping (its marker is in the staging folder),
// or drops a staging folder that never began to swap. Run before anything reads the tree.
Status FinishInterruptedRestore(BackupServices& s);

// A restore began to swap and has not finished: the tree may already be the restored one.
bool RestoreUnfinished(BackupServices& s);

} // namespace kalvora
