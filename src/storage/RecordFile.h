#pragma once

#include "base/ClockMark.h"
#include "base/Error.h"
#include "platform/FileSystem.h"
#include "storage/DayRecord.h"
#include "storage/FixedRecordFile.h"
#include "storage/Locations.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kalvora {

// Where the failures of the record file are told; the runtime shows and logs them.
class RecordFailureSink {
public:
    virtual ~RecordFailureSink() = default;
    virtual void RecordFailed(const RecordFailure& failure) = 0;
};

// The first record of a date; number 0 and a zero record when there is none.
struct FoundRecord {
    std::int32_t number = 0;
    DayRecord record;
};

// The record file of a unit (Kalvo.KVD): fixed 78-byte day records, numbered from 1.
//
// ReadRecord, WriteRecord, FindRecord, GetDayRecord and SaveDayRecord tell the sink of a failure
// themselves (once per call) and return normally; LastFailure() says whether the last of them
// failed. The Try forms only return the failure, for callers that
// decide themselves when to report (ReportFailure).
//
// SaveDayRecord remembers where a date stands in a file (by file identity), so the tick's save
// each second does not scan the file, and keeps the file open for the next save of the same
// path: while it is open its identity cannot be reused, so a look at the path tells whether it
// still names that file. The memo sees every write made through this object; a whole-file
// rewrite renames a new file into place and so changes the identity. Share one object between
// all writers of a file.
class RecordFile {
public:
    RecordFile(FileSystem& fs, const Locations& locations, RecordFailureSink& failures);

    std::string PathOf(MeasureKind kind, const std::optional<std::string>& path) const;

    // Whole records; 0 when no file exists. A failure to look at the path is passed on.
    Result<std::int32_t> CountRecords(MeasureKind kind = MeasureKind::CurrentUnit,
                                      const std::optional<std::string>& path = std::nullopt);

    // A number past the end gives zeros; a missing file is created empty.
    DayRecord ReadRecord(std::int32_t number, MeasureKind kind = MeasureKind::CurrentUnit,
                         const std::optional<std::string>& path = std::nullopt);
    // Without a number the record is appended, over a partial record at the end if there is one.
    void WriteRecord(const DayRecord& record, std::optional<std::int32_t> number = std::nullopt,
                     MeasureKind kind = MeasureKind::CurrentUnit,
                     const std::optional<std::string>& path = std::nullopt);
    // The first record of the date (Year, Month, Day), 0 when none; never creates the file.
    std::int32_t FindRecord(const ClockMark& date, MeasureKind kind = MeasureKind::CurrentUnit,
                            const std::optional<std::string>& path = std::nullopt);
    // The record of the date, or a blank one carrying the whole given instant (not written).
    DayRecord GetDayRecord(const ClockMark& date, MeasureKind kind = MeasureKind::CurrentUnit);
    // Overwrites the first record of the date or appends; the number it now stands under,
    // 0 when it could not be saved.
    std::int32_t SaveDayRecord(const DayRecord& record, MeasureKind kind = MeasureKind::CurrentUnit,
                               const std::optional<std::string>& path = std::nullopt);

    const std::optional<RecordFailure>& LastFailure() const { return m_lastFailure; }

    RecordResult<DayRecord> TryReadRecord(std::int32_t number,
                                          MeasureKind kind = MeasureKind::CurrentUnit,
                                          const std::optional<std::string>& path = std::nullopt);
    RecordResult<void> TryWriteRecord(const DayRecord& record,
                                      std::optional<std::int32_t> number = std::nullopt,
                                      MeasureKind kind = MeasureKind::CurrentUnit,
                                      const std::optional<std::string>& path = std::nullopt);
    RecordResult<FoundRecord> TryFindRecord(const ClockMark& date,
                                            MeasureKind kind = MeasureKind::CurrentUnit,
                                            const std::optional<std::string>& path = std::nullopt);
    RecordResult<std::int32_t>
    TrySaveDayRecord(const DayRecord& record, MeasureKind kind = MeasureKind::CurrentUnit,
                     const std::optional<std::string>& path = std::nullopt);
    // Every whole record in file order, with one open and sequential reads, for the record
    // walks; a missing file gives none and is not created.
    RecordResult<std::vector<DayRecord>>
    ReadAllRecords(MeasureKind kind = MeasureKind::CurrentUnit,
                   const std::optional<std::string>& path = std::nullopt);

    // Tells the sink, as a failed ReadRecord or WriteRecord does.
    void ReportFailure(const RecordFailure& failure) { m_failures.RecordFailed(failure); }

private:
    struct Memo {
        FileId id;
        ClockMark date;
        std::int32_t number = 0;
        std::uint64_t size = 0;
        std::string path;           // where `file` was opened
        std::unique_ptr<File> file; // kept open for the next save
    };

    FixedRecordFile Records(const std::string& path) const;
    // The file kept open for `path`, or the file opened afresh; `size` its length.
    RecordResult<RecordFileHandle> OpenForSave(const std::string& path, const ClockMark& date,
                                               MeasureKind kind, std::uint64_t& size);
    Memo* MemoFor(const FileId& id);
    void Remember(const FileId& id, const ClockMark& date, std::int32_t number, std::uint64_t size,
                  const std::string& path, std::unique_ptr<File> file);
    // The file kept open for `path` when the path still names it, with its current length.
    std::unique_ptr<File> TakeKept(const std::string& path, std::uint64_t& size);
    void Forget(const FileId& id);
    template <typename T> bool Settle(const RecordResult<T>& result);

    FileSystem& m_fs;
    const Locations& m_locations;
    RecordFailureSink& m_failures;
    std::optional<RecordFailure> m_lastFailure;
    std::vector<Memo> m_memo;
};

} // namespace kalvora
