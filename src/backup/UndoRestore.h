#pragma once

#include "backup/BackupSet.h"
#include "backup/SystemRestore.h"

namespace kalvora {

// True when RestoreUndo/ holds a whole state to go back to: its marker is there and the tree
// and the copy of the settings hold what it says.
bool CanUndoRestore(FileSystem& fs, const std::string& programFolder);

// Puts back the state the last system restore replaced: the files and every setting, the
// settings in one transaction. The state it replaces goes into RestoreUndo/ in turn, so a
// second undo brings the restored state back. Refused, changing nothing, unless RestoreUndo/
// is whole; a kill leaves one state or the other (FinishInterruptedUndo completes it). A
// restore or undo cut off earlier is only completed.
Result<RestoreRun> UndoRestore(BackupServices& s);

// Completes an undo killed while swapping, or drops one that never began to swap; true when it
// completed one.
Result<bool> FinishInterruptedUndo(BackupServices& s);

} // namespace kalvora
