#pragma once

#include "base/Error.h"
#include "storage/SqliteSettingsStore.h"

#include <memory>
#include <optional>
#include <string>

namespace kalvora {

class Clock;
class FileSystem;
struct ClockMark;

struct OpenedSettings {
    std::unique_ptr<SqliteSettingsStore> store;
    // Where a damaged Registry.db was put aside, when it was.
    std::optional<std::string> setAside;
};

// Opens Registry.db of the program folder. A file that is not a database is kept under a new
// name (never overwritten) and a fresh store is started, so measuring goes on from defaults.
Result<OpenedSettings> OpenSettings(FileSystem& fs, Clock& clock, const std::string& programFolder);

// A free name beside a damaged file to keep it under: "<path>.damaged-YYYYMMDD-hhmmss", with
// "-2", "-3", ... when that is taken.
std::string DamagedName(FileSystem& fs, const std::string& path, const ClockMark& now);

// The line that tells the user where the damaged store was put.
std::string SetAsideMessage(const std::string& path);

} // namespace kalvora
