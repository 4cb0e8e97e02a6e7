#pragma once

#include "base/ClockMark.h"
#include "storage/DayRecord.h"

#include <string>
#include <string_view>

namespace kalvora {

// The 78-byte packed little-endian form of a day record: Time, Times, Hour(0..23), then the six
// Longs of Date from offset 54 without alignment padding.
inline constexpr std::size_t kDayRecordDateOffset = 54;

// Kalvo.RPT of the first versions: 24 hour cells of 16 bits, the day's seconds (32 bits), its
// start count, then year, month and day of 16 bits each.
inline constexpr std::size_t kReportRecordLength = 60;

std::string PackDayRecord(const DayRecord& record);

// Bytes missing at the end read as zeros, as a record read past the end of a file does.
DayRecord UnpackDayRecord(std::string_view bytes);

// A report record as a day record dated at midnight; missing bytes read as zeros.
DayRecord UnpackReportRecord(std::string_view bytes);

// Only the Date part, for scans that compare dates without decoding whole records.
ClockMark UnpackDayDate(std::string_view bytes);

} // namespace kalvora
