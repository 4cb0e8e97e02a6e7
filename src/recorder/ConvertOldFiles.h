#pragma once

#include "base/Error.h"
#include "storage/DayRecord.h"
#include "storage/UserRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

class FileSystem;

// An old file read whole: its records in order, and the length of a partial record at its end,
// which is not converted.
template <typename Record> struct OldRecords {
    std::vector<Record> records;
    std::size_t partialBytes = 0;
};

// Kalvo.RPT of up to 1.20 as day records dated at midnight. Fails on the first record whose
// date is no calendar date, naming it (from 1): random bytes are never taken for days.
Result<OldRecords<DayRecord>> DecodeReport(std::string_view bytes);

// The 147-byte Users.sys of 2.00. Fails on the first record that cannot be read, naming it.
Result<OldRecords<UserRecord>> DecodeOldUsers(std::string_view bytes);

// Turns the files of an older version in `folder` into today's formats: up to version 1.20
// Kalvo.RPT becomes Kalvo.KVD, from 2.00 on the 147-byte Users.sys becomes the 151-byte one.
// Every old file is read and checked before anything is written, so a failure leaves the
// folder as it was. Each new file is written whole by temporary file and rename. Running it
// again after an interruption gives the same files: the 2.00 Users.sys is kept as Users.tmp
// until DropConversionLeftovers, and converted again from there, never from the new file.
// The result is a line for each partial record left out, for the user and the error log.
Result<std::vector<std::string>> ConvertOldFiles(FileSystem& fs, std::int32_t version,
                                                 const std::string& folder);

// Once the new version is saved, the old Users.sys kept for a repeat is not needed.
void DropConversionLeftovers(FileSystem& fs, const std::string& folder);

} // namespace kalvora
