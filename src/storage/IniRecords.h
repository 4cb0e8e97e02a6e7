#pragma once

#include "base/Error.h"
#include "storage/SystemRecords.h"
#include "storage/TickCounters.h"

#include <optional>
#include <string>
#include <string_view>

namespace kalvora {

class FileSystem;

inline constexpr std::string_view kIniSection = "Public";

// The records as INI copies: backups, the daily copy of the system record, and the hand-over
// of the tick counters between two running copies. Without a file the default file in the
// program folder is used (System.ini, GroupSystem.ini, PublicSystem.ini, Public.ini).
// Each writer rewrites its file once, with every key of the record; a refused value leaves
// the file as it was. A reader that fails returns no record at all.

Status WriteSystemIni(FileSystem& fs, const std::string& programFolder, const SystemRecord& record,
                      const std::optional<std::string>& file = std::nullopt,
                      std::string_view section = kIniSection);
Result<SystemRecord> ReadSystemIni(FileSystem& fs, const std::string& programFolder,
                                   const std::optional<std::string>& file = std::nullopt,
                                   std::string_view section = kIniSection);

Status WriteUnitSystemIni(FileSystem& fs, const std::string& programFolder,
                          const GroupSystemRecord& record,
                          const std::optional<std::string>& file = std::nullopt,
                          std::string_view section = kIniSection);
Result<GroupSystemRecord> ReadUnitSystemIni(FileSystem& fs, const std::string& programFolder,
                                            const std::optional<std::string>& file = std::nullopt,
                                            std::string_view section = kIniSection);

Status WritePublicSystemIni(FileSystem& fs, const PublicSystemRecord& record,
                            const std::string& file, std::string_view section = kIniSection);
Result<PublicSystemRecord>
ReadPublicSystemIni(FileSystem& fs, const std::string& programFolder,
                    const std::optional<std::string>& file = std::nullopt,
                    std::string_view section = kIniSection);

Status WritePublic(FileSystem& fs, const std::string& programFolder, const TickCounters& counters,
                   const std::optional<std::string>& file = std::nullopt,
                   std::string_view section = kIniSection);
// Fails when "InputedPassWord" is missing: only a file the writer made is trusted.
Result<TickCounters> ReadPublic(FileSystem& fs, const std::string& programFolder,
                                const std::optional<std::string>& file = std::nullopt,
                                std::string_view section = kIniSection);

} // namespace kalvora
