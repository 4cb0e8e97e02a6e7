#pragma once

#include "base/Error.h"
#include "ctl/Commands.h"
#include "storage/SqliteSettingsStore.h"

#include <memory>

namespace kalvora::ctl {

// The program folder's Registry.db for a command that only reads: opened read-only, so it
// works on a read-only folder and beside a recorder, and never creates or changes a file.
Result<std::unique_ptr<SqliteSettingsStore>> OpenStoreToRead(const Context& ctx);

// The store for a command that changes it. A file that is empty or not ours is refused rather
// than started afresh, which would hide the totals that were lost; a missing store is created
// only when `createMissing` is set.
Result<std::unique_ptr<SqliteSettingsStore>> OpenStoreToChange(const Context& ctx,
                                                               bool createMissing = false);

} // namespace kalvora::ctl
