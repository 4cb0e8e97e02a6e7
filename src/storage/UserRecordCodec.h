#pragma once

#include "base/Error.h"
#include "storage/UserRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvora {

// Packed little-endian records exactly as the original program stored them.
inline constexpr std::size_t kUserRecordLength = 151;
inline constexpr std::size_t kGroupRecordLength = 650;
inline constexpr std::size_t kEntryRecordLength = 64;
// Users.sys of version 2.00: the six guard flags it knew, without CheckUserEdit and
// CheckMaintenance.
inline constexpr std::size_t kOldUserRecordLength = 147;

// Encoding fails, naming the field, when a text does not fit its slots.
Result<std::string> EncodeUser(const UserRecord& record);
Result<std::string> EncodeGroup(const GroupRecord& record);
Result<std::string> EncodeEntry(std::string_view name);

// `bytes` holds exactly one record. A Boolean is True when non-zero.
Result<UserRecord> DecodeUser(std::string_view bytes);
Result<GroupRecord> DecodeGroup(std::string_view bytes);
Result<std::string> DecodeEntry(std::string_view bytes);
// A version-2.00 record; the two flags it lacks are False.
Result<UserRecord> DecodeOldUser(std::string_view bytes);

// Only the name a walk compares (both records start with it), so a broken field elsewhere in
// a record does not stop a search for another name.
Result<std::string> DecodeUserName(std::string_view bytes);
Result<std::string> DecodeGroupName(std::string_view bytes);

// The failure of one record, prefixed with where it is ("Users.sys のレコード 3 の ...").
Error RecordError(std::string_view file, std::int64_t record, const Error& cause);

} // namespace kalvora
