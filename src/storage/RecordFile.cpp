#include "storage/RecordFile.h"

#include "storage/DayRecordCodec.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace kalvora {
namespace {

// 65536 records (5 MB) per read: every real file is one read, a huge one stays bounded.
constexpr std::uint64_t kScanChunkRecords = 65536;
// The tick writes two files (personal and unit); a few more cost nothing.
constexpr std::size_t kMemoEntries = 4;

std::uint64_t WholeRecords(std::uint64_t size)
{
    return std::min<std::uint64_t>(
        size / kDayRecordSize,
        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
}

std::uint64_t OffsetOf(std::int64_t number)
{
    return static_cast<std::uint64_t>(number - 1) * kDayRecordSize;
}

Error BadRecordNumber()
{
    return Error{kCodeBadRecordNumber, "レコード番号が不正です。"};
}

std::unexpected<RecordFailure> Failed(RecordOperation operation, const std::string& path,
                                      std::int64_t number, Error error)
{
    return std::unexpected(RecordFailure{operation, path, number, std::move(error)});
}

// Like a random-access open without an access clause: read and write, and read only when
// the file may not be written.
Result<std::unique_ptr<File>> OpenForRecords(FileSystem& fs, const std::string& path)
{
    auto file = fs.Open(path, OpenMode::ReadWriteCreate);
    if (file ||
        (file.error().code != EACCES && file.error().code != EROFS && file.error().code != EPERM))
        return file;
    auto readOnly = fs.Open(path, OpenMode::Read);
    if (readOnly)
        return readOnly;
    return file;
}

} // namespace

RecordFile::RecordFile(FileSystem& fs, const Locations& locations, RecordFailureSink& failures)
    : m_fs(fs), m_locations(locations), m_failures(failures)
{
}

std::string RecordFile::PathOf(MeasureKind kind, const std::optional<std::string>& path) const
{
    return path ? *path : m_locations.DataPath("Kalvo.KVD", kind);
}

Result<std::int32_t> RecordFile::CountRecords(MeasureKind kind,
                                              const std::optional<std::string>& path)
{
    auto size = m_fs.FileSize(PathOf(kind, path));
    if (!size)
        return std::unexpected(size.error());
    return static_cast<std::int32_t>(WholeRecords(size->value_or(0)));
}

RecordResult<DayRecord> RecordFile::TryReadRecord(std::int32_t number, MeasureKind kind,
                                                  const std::optional<std::string>& path)
{
    const std::string target = PathOf(kind, path);
    if (number < 1)
        return Failed(RecordOperation::Read, target, number, BadRecordNumber());
    auto file = OpenForRecords(m_fs, target);
    if (!file)
        return Failed(RecordOperation::Read, target, number, file.error());
    auto bytes = (*file)->ReadAt(OffsetOf(number), kDayRecordSize);
    if (!bytes)
        return Failed(RecordOperation::Read, target, number, bytes.error());
    return UnpackDayRecord(*bytes);
}

RecordResult<void> RecordFile::TryWriteRecord(const DayRecord& record,
                                              std::optional<std::int32_t> number, MeasureKind kind,
                                              const std::optional<std::string>& path)
{
    const std::string target = PathOf(kind, path);
    std::int64_t n = number.value_or(0);
    if (!number) {
        auto count = CountRecords(kind, target);
        if (!count)
            return Failed(RecordOperation::Write, target, 0, count.error());
        n = static_cast<std::int64_t>(*count) + 1;
    }
    if (n < 1 || n > std::numeric_limits<std::int32_t>::max())
        return Failed(RecordOperation::Write, target, n, BadRecordNumber());
    auto file = m_fs.Open(target, OpenMode::ReadWriteCreate);
    if (!file)
        return Failed(RecordOperation::Write, target, n, file.error());
    const FileId id = (*file)->Id();
    if (const Memo* memo = MemoFor(id);
        memo && (n < memo->number || (n == memo->number && !SameDate(record.Date, memo->date))))
        Forget(id);
    if (auto written = (*file)->WriteAt(OffsetOf(n), PackDayRecord(record)); !written)
        return Failed(RecordOperation::Write, target, n, written.error());
    return {};
}

RecordResult<FoundRecord> RecordFile::Scan(File& file, std::uint64_t size, const ClockMark& date,
                                           const std::string& path)
{
    const std::uint64_t count = WholeRecords(size);
    for (std::uint64_t first = 0; first < count; first += kScanChunkRecords) {
        const std::uint64_t wanted = std::min(kScanChunkRecords, count - first);
        auto bytes =
            file.ReadAt(first * kDayRecordSize, static_cast<std::size_t>(wanted * kDayRecordSize));
        if (!bytes)
            return Failed(RecordOperation::Read, path, static_cast<std::int64_t>(first + 1),
                          bytes.error());
        const std::string_view view = *bytes;
        const std::size_t whole = view.size() / kDayRecordSize;
        for (std::size_t i = 0; i < whole; ++i) {
            const std::string_view one = view.substr(i * kDayRecordSize, kDayRecordSize);
            if (SameDate(UnpackDayDate(one), date))
                return FoundRecord{static_cast<std::int32_t>(first + i + 1), UnpackDayRecord(one)};
        }
        if (whole < wanted)
            break; // the file became shorter while we read it
    }
    return FoundRecord{};
}

RecordResult<FoundRecord> RecordFile::TryFindRecord(const ClockMark& date, MeasureKind kind,
                                                    const std::optional<std::string>& path)
{
    const std::string target = PathOf(kind, path);
    auto file = m_fs.Open(target, OpenMode::Read);
    if (!file) {
        // No file (or no regular file) at the path holds no records.
        auto size = m_fs.FileSize(target);
        if (size && !size->has_value())
            return FoundRecord{};
        return Failed(RecordOperation::Read, target, 1, file.error());
    }
    auto size = (*file)->Size();
    if (!size)
        return Failed(RecordOperation::Read, target, 1, size.error());
    return Scan(**file, *size, date, target);
}

RecordResult<std::int32_t> RecordFile::TrySaveDayRecord(const DayRecord& record, MeasureKind kind,
                                                        const std::optional<std::string>& path)
{
    const std::string target = PathOf(kind, path);
    const ClockMark& date = record.Date;
    std::uint64_t fileSize = 0;
    std::unique_ptr<File> handle = TakeKept(target, fileSize);
    if (!handle) {
        auto opened = m_fs.Open(target, OpenMode::ReadWriteCreate);
        if (!opened) {
            // Name the record the write was meant for, as the log of the failed write shows it.
            auto found = TryFindRecord(date, kind, target);
            if (!found)
                return std::unexpected(found.error());
            std::int64_t n = found->number;
            if (n == 0) {
                auto count = CountRecords(kind, target);
                n = count ? static_cast<std::int64_t>(*count) + 1 : 1;
            }
            return Failed(RecordOperation::Write, target, n, opened.error());
        }
        handle = std::move(*opened);
        auto size = handle->Size();
        if (!size)
            return Failed(RecordOperation::Read, target, 1, size.error());
        fileSize = *size;
    }
    File& file = *handle;
    const FileId id = file.Id();
    const std::uint64_t count = WholeRecords(fileSize);

    std::int64_t number = 0;
    if (const Memo* memo = MemoFor(id)) {
        if (fileSize >= memo->size && SameDate(memo->date, date) &&
            static_cast<std::uint64_t>(memo->number) <= count) {
            auto bytes = file.ReadAt(OffsetOf(memo->number), kDayRecordSize);
            if (bytes && bytes->size() == kDayRecordSize && SameDate(UnpackDayDate(*bytes), date))
                number = memo->number;
        }
        if (number == 0)
            Forget(id);
    }
    if (number == 0) {
        auto found = Scan(file, fileSize, date, target);
        if (!found)
            return std::unexpected(found.error());
        number = found->number != 0 ? found->number : static_cast<std::int64_t>(count) + 1;
    }
    if (number > std::numeric_limits<std::int32_t>::max())
        return Failed(RecordOperation::Write, target, number, BadRecordNumber());
    if (auto written = file.WriteAt(OffsetOf(number), PackDayRecord(record)); !written) {
        Forget(id);
        return Failed(RecordOperation::Write, target, number, written.error());
    }
    const auto n = static_cast<std::int32_t>(number);
    Remember(id, date, n, std::max<std::uint64_t>(fileSize, OffsetOf(n) + kDayRecordSize), target,
             std::move(handle));
    return n;
}

RecordResult<std::vector<DayRecord>>
RecordFile::ReadAllRecords(MeasureKind kind, const std::optional<std::string>& path)
{
    const std::string target = PathOf(kind, path);
    std::vector<DayRecord> records;
    auto file = m_fs.Open(target, OpenMode::Read);
    if (!file) {
        auto size = m_fs.FileSize(target);
        if (size && !size->has_value())
            return records;
        return Failed(RecordOperation::Read, target, 1, file.error());
    }
    auto size = (*file)->Size();
    if (!size)
        return Failed(RecordOperation::Read, target, 1, size.error());
    const std::uint64_t count = WholeRecords(*size);
    records.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t first = 0; first < count; first += kScanChunkRecords) {
        const std::uint64_t wanted = std::min(kScanChunkRecords, count - first);
        auto bytes = (*file)->ReadAt(first * kDayRecordSize,
                                     static_cast<std::size_t>(wanted * kDayRecordSize));
        if (!bytes)
            return Failed(RecordOperation::Read, target, static_cast<std::int64_t>(first + 1),
                          bytes.error());
        const std::string_view view = *bytes;
        const std::size_t whole = view.size() / kDayRecordSize;
        for (std::size_t i = 0; i < whole; ++i)
            records.push_back(UnpackDayRecord(view.substr(i * kDayRecordSize, kDayRecordSize)));
        if (whole < wanted)
            break;
    }
    return records;
}

template <typename T> bool RecordFile::Settle(const RecordResult<T>& result)
{
    if (result) {
        m_lastFailure.reset();
        return true;
    }
    m_lastFailure = result.error();
    ReportFailure(result.error());
    return false;
}

DayRecord RecordFile::ReadRecord(std::int32_t number, MeasureKind kind,
                                 const std::optional<std::string>& path)
{
    auto result = TryReadRecord(number, kind, path);
    return Settle(result) ? *result : DayRecord{};
}

void RecordFile::WriteRecord(const DayRecord& record, std::optional<std::int32_t> number,
                             MeasureKind kind, const std::optional<std::string>& path)
{
    Settle(TryWriteRecord(record, number, kind, path));
}

std::int32_t RecordFile::FindRecord(const ClockMark& date, MeasureKind kind,
                                    const std::optional<std::string>& path)
{
    auto result = TryFindRecord(date, kind, path);
    return Settle(result) ? result->number : 0;
}

DayRecord RecordFile::GetDayRecord(const ClockMark& date, MeasureKind kind)
{
    auto result = TryFindRecord(date, kind);
    if (Settle(result) && result->number != 0)
        return result->record;
    DayRecord blank;
    blank.Date = date;
    return blank;
}

std::int32_t RecordFile::SaveDayRecord(const DayRecord& record, MeasureKind kind,
                                       const std::optional<std::string>& path)
{
    auto result = TrySaveDayRecord(record, kind, path);
    return Settle(result) ? *result : 0;
}

RecordFile::Memo* RecordFile::MemoFor(const FileId& id)
{
    if (id == FileId{})
        return nullptr;
    const auto found =
        std::find_if(m_memo.begin(), m_memo.end(), [&](const Memo& m) { return m.id == id; });
    return found == m_memo.end() ? nullptr : &*found;
}

void RecordFile::Remember(const FileId& id, const ClockMark& date, std::int32_t number,
                          std::uint64_t size, const std::string& path, std::unique_ptr<File> file)
{
    if (id == FileId{})
        return;
    // One path, one open file: an entry of the same path names a file that is gone from it.
    std::erase_if(m_memo, [&](const Memo& m) { return m.id != id && m.path == path; });
    if (Memo* memo = MemoFor(id)) {
        *memo = Memo{id, date, number, size, path, std::move(file)};
        return;
    }
    if (m_memo.size() >= kMemoEntries)
        m_memo.erase(m_memo.begin());
    m_memo.push_back(Memo{id, date, number, size, path, std::move(file)});
}

std::unique_ptr<File> RecordFile::TakeKept(const std::string& path, std::uint64_t& size)
{
    const auto kept = std::find_if(m_memo.begin(), m_memo.end(),
                                   [&](const Memo& m) { return m.file && m.path == path; });
    if (kept == m_memo.end())
        return nullptr;
    std::unique_ptr<File> file = std::move(kept->file);
    const auto info = m_fs.Identify(path);
    if (!info || !info->has_value() || (*info)->id != kept->id)
        return nullptr; // another file, or none, is there now: open the path afresh
    size = (*info)->size;
    return file;
}

void RecordFile::Forget(const FileId& id)
{
    std::erase_if(m_memo, [&](const Memo& m) { return m.id == id; });
}

} // namespace kalvora
