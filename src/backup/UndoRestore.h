#pragma once

#include "backup/BackupSet.h"

namespace kalvora {

// True when RestoreUndo/ holds a state to go back to (its tree and its copy of the settings).
bool CanUndoRestore(FileSystem& fs, const std::string& programFolder);

// Puts back the state the last system restore replaced: the files and every setting, the
// settings in one transaction. The state it replaces goes into RestoreUndo/ in turn, so a
// second undo brings the restored state back. Refused without RestoreUndo/; a kill leaves
// one state or the other (FinishInterruptedUndo completes it).
Status UndoRestore(BackupServices& s);

// Completes an undo killed while swapping, or drops one that never began to swap.
Status FinishInterruptedUndo(BackupServices& s);

} // namespace kalvora
