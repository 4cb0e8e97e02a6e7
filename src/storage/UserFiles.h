#pragma once

#include "base/ClockMark.h"
#include "base/Error.h"
#include "storage/UserRecords.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kalvora {

class FileSystem;
class Locations;

// Users.sys and Group.sys in the program folder and the member list Entry.sys of a unit.
// Every call opens and closes its file; failures go to the caller untouched. Record numbers
// start at 1; a path left out means the usual file.
class UserFiles {
public:
    using Path = std::optional<std::string>;

    UserFiles(FileSystem& fs, const Locations& locations);

    Result<std::int32_t> CountUsers(const Path& path = std::nullopt);
    // Without a number, the last record. A number past the end gives a record of zeros.
    Result<UserRecord> ReadUser(std::optional<std::int32_t> number = std::nullopt,
                                const Path& path = std::nullopt);
    // Without a number, appends.
    Status WriteUser(const UserRecord& record, std::optional<std::int32_t> number = std::nullopt,
                     const Path& path = std::nullopt);
    // Compares names with surrounding spaces removed; 0 when none matches.
    Result<std::int32_t> FindUser(std::string_view name, const Path& path = std::nullopt);
    // The new-user record (blank name) when the name is not registered; writes nothing.
    Result<UserRecord> GetUser(std::string_view name, const Path& path = std::nullopt);
    // Overwrites the record of record.Name, or appends one.
    Status SaveUser(const UserRecord& record, const Path& path = std::nullopt);

    Result<std::int32_t> CountGroups(const Path& path = std::nullopt);
    Result<GroupRecord> ReadGroup(std::optional<std::int32_t> number = std::nullopt,
                                  const Path& path = std::nullopt);
    Status WriteGroup(const GroupRecord& record, std::optional<std::int32_t> number = std::nullopt,
                      const Path& path = std::nullopt);
    // Exact comparison, no trimming; 0 when none matches.
    Result<std::int32_t> FindGroup(std::string_view name, const Path& path = std::nullopt);
    // An all-zero record (AutoDelete false) when there is no such group.
    Result<GroupRecord> GetGroup(std::string_view name, const Path& path = std::nullopt);
    Status SaveGroup(const GroupRecord& record, const Path& path = std::nullopt);

    // The 64 member slots; creates an empty file when there is none. Default: Entry.sys of
    // the current unit.
    Result<EntryList> ReadEntries(const Path& path = std::nullopt);
    // Writes names[i] as record i + 1; records after the last one keep their bytes.
    Status WriteEntries(std::span<const std::string> names, const Path& path = std::nullopt);
    // Slots 0..63 that are not blank after trimming.
    static int CountEntries(const EntryList& names);

private:
    std::string UsersPath(const Path& path) const;
    std::string GroupsPath(const Path& path) const;
    std::string EntriesPath(const Path& path) const;

    FileSystem& m_fs;
    const Locations& m_locations;
};

} // namespace kalvora
