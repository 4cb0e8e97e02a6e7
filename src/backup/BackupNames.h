#pragma once

#include "base/Error.h"
#include "storage/UserRecords.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

class FileSystem;

// Users.sys and Group.sys as their records, every name checked as a name taken in: a planted
// file cannot make a backup or a restore reach outside the program folder. Blank records
// (free slots) are left out.
Result<std::vector<UserRecord>> CheckedUsers(std::string_view bytes, std::string_view file);
Result<std::vector<GroupRecord>> CheckedGroups(std::string_view bytes, std::string_view file);

// A file's bytes; empty when the file does not exist.
Result<std::string> ReadIfPresent(FileSystem& fs, const std::string& path);

// Fails unless the length is a whole number of records.
Status CheckRecordLength(std::string_view bytes, std::size_t recordLength, std::string_view file);

} // namespace kalvora
