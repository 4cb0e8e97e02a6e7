#pragma once

#include "backup/BackupSet.h"
#include "storage/SystemRecords.h"
#include "storage/UserRecords.h"

#include <string>
#include <vector>

namespace kalvora {

// The dates ("yyyy／mm／dd") of the user's daily copies that have both their record file
// (".KV_") and their system record (".sy_"), oldest first.
std::vector<std::string> DailyCopyDates(FileSystem& fs, const Locations& locations,
                                        const std::string& userName);

struct RestoredUser {
    SystemRecord system;           // the user's record as the copy holds it
    std::vector<std::string> held; // unit sums held at a limit or at zero
};

// Puts the user back to the daily copy of `date`: the personal record file and the personal
// "System" section from the copy; for a unit member the unit becomes current − personal +
// restored, merged by date. Both files are replaced whole and both records written in one
// transaction; the diary and time events stay. Nothing is written unless every read worked,
// and a failure or a kill in between leaves the state before.
Result<RestoredUser> UserRestore(BackupServices& s, const UserRecord& user,
                                 const std::string& date);

// Puts back the old files of a user restore killed before its totals were written (the state
// before it), or drops the record of one that got through. Run before anything reads the tree.
Status FinishInterruptedUserRestore(BackupServices& s);

} // namespace kalvora
