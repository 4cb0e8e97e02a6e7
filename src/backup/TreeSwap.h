#pragma once

#include "base/Error.h"

#include <string>
#include <string_view>

namespace kalvora {

class FileSystem;

// The program folder's items a system restore replaces, in the order they are swapped. A
// stale Move.pending describes a tree the restore replaces, so it goes aside with it.
inline constexpr std::string_view kSwappedItems[] = {"Move.pending", "Users.sys", "Group.sys",
                                                     "Personal",     "Public",    "Group"};
inline constexpr int kSwapSteps = static_cast<int>(std::size(kSwappedItems)) * 2;

// Every item of the program folder goes aside into `aside`, then its form in `incoming` comes
// in; `marker` counts the steps done, from `done` on. Only the step after the count may have
// happened unrecorded, and each step can tell: an item still in place has not gone aside, an
// incoming item still there is not in.
Status SwapTrees(FileSystem& fs, const std::string& home, const std::string& incoming,
                 const std::string& aside, const std::string& marker, int done);

// The number a marker file holds (0 for none).
Result<int> ReadStepCount(FileSystem& fs, const std::string& marker);

// The daily copies (*.KV_, *.sy_) of each personal folder of the program folder, copied into
// the same folders below `tree` where it has none of that name.
Status CarryDailyCopies(FileSystem& fs, const std::string& home, const std::string& tree);

} // namespace kalvora
