#pragma once

#include "records/RecordOperations.h"
#include "storage/DayRecord.h"
#include "storage/SystemRecords.h"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace kalvora {

class ErrorLog;
class FileSystem;
class Ui;

// What the record-file operations work with: the files, where they tell their progress and
// lines, and the error log for what they drop or hold at a limit.
struct RecordTools {
    FileSystem& fs;
    Ui& ui;
    ErrorLog& log;
};

// A failure, as the one line the user is told; the file is then as it was.
template <typename T> using Maintained = std::expected<T, std::string>;

// Every whole record of the file in one read; none for a missing file. A read that fails is a
// failure, never a record of zeros.
Maintained<std::vector<DayRecord>> LoadRecords(FileSystem& fs, const std::string& path);

// The file replaced whole by `records` (a fresh temporary file beside it, renamed over it), or
// removed when none is left.
Maintained<void> StoreRecords(FileSystem& fs, const std::string& path,
                              const std::vector<DayRecord>& records);

// The rewrites of the record file. Each reads the file once, reports its stages, and writes
// the new file only when everything before succeeded.
Maintained<void> DeleteRecord(const RecordTools& tools, const std::string& path,
                              std::int64_t number);
Maintained<void> DisposeRecords(const RecordTools& tools, const std::string& path);
Maintained<void> SortRecords(const RecordTools& tools, const std::string& path);
Maintained<void> MergeRecords(const RecordTools& tools, const std::string& path);

// The record check, with its lines in the message window. A trial changes no file and logs
// nothing. The number of records that failed.
Maintained<std::size_t> CheckRecordFile(const RecordTools& tools, const std::string& path,
                                        bool trial = false);

struct Recomputed {
    SystemRecord system; // the totals as they now stand (unchanged by a trial)
    std::string report;  // the four lines of the report
};

// The trial only reports; the real run rewrites every day total from its hours and the
// totals from the records.
Maintained<Recomputed> Recompute(const RecordTools& tools, const std::string& path,
                                 const SystemRecord& system, bool trial);

} // namespace kalvora
