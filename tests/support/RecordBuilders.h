#pragma once

#include "storage/DayRecord.h"
#include "storage/UserRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora::test {

// Where the password sits in a Users.sys record and the entry password in a Group.sys record.
inline constexpr std::size_t kUserPassWordAt = 131;
inline constexpr std::size_t kGroupEntryPassWordAt = 132;

UserRecord User(std::string name, std::uint8_t mode = 0, std::string group = {});

// The 256-character message of Team in groups_message.sys.
std::string TeamMessage();

// A day of May 1996 with `hour10` seconds in hour 10, `time` as its Time and one start.
DayRecord May1996Day(std::int32_t day, std::int16_t hour10, std::int32_t time);

// What a record's Time must equal.
int HourSum(const DayRecord& record);

// A record file's bytes, and back: only whole records, a partial tail is left out.
std::string PackDayRecords(const std::vector<DayRecord>& records);
std::vector<DayRecord> UnpackDayRecords(std::string_view bytes);
std::vector<DayRecord> ReadDayRecords(const std::string& path);

// Records in the layouts of older versions, written field by field: a version-2.00 Users.sys
// record (147 bytes, six guard flags) and a Kalvo.RPT record (60 bytes, the date's y/m/d only).
std::string OldUserBytes(const UserRecord& user);
std::string ReportBytes(const DayRecord& day);

// The little-endian Long at `at` of raw record bytes.
std::int32_t Int32At(std::string_view bytes, std::size_t at);

} // namespace kalvora::test
