#include "storage/RecordFile.h"

#include "storage/DayRecordCodec.h"

#include <algorithm>

namespace kalvora {
namespace {

// The tick writes two files (personal and unit); a few more cost nothing.
constexpr std::size_t kMemoEntries = 4;

auto OfDate(const ClockMark& date)
{
    return [&date](std::string_view bytes) { return SameDate(UnpackDayDate(bytes), date); };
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

FixedRecordFile RecordFile::Records(const std::string& path) const
{
    return FixedRecordFile(m_fs, path, kDayRecordSize);
}

Result<std::int32_t> RecordFile::CountRecords(MeasureKind kind,
                                              const std::optional<std::string>& path)
{
    return Records(PathOf(kind, path)).Count();
}

RecordResult<DayRecord> RecordFile::TryReadRecord(std::int32_t number, MeasureKind kind,
                                                  const std::optional<std::string>& path)
{
    auto bytes = Records(PathOf(kind, path)).Read(number);
    if (!bytes)
        return std::unexpected(std::move(bytes.error()));
    return UnpackDayRecord(*bytes);
}

RecordResult<void> RecordFile::TryWriteRecord(const DayRecord& record,
                                              std::optional<std::int32_t> number, MeasureKind kind,
                                              const std::optional<std::string>& path)
{
    const FixedRecordFile records = Records(PathOf(kind, path));
    std::int64_t wanted = number.value_or(0);
    if (!number) {
        auto count = records.Count();
        if (!count)
            return std::unexpected(
                RecordFailure{RecordOperation::Write, records.Path(), 0, count.error()});
        wanted = static_cast<std::int64_t>(*count) + 1;
    }
    auto n = CheckedRecordNumber(RecordOperation::Write, records.Path(), wanted);
    if (!n)
        return std::unexpected(std::move(n.error()));
    auto file = records.Open(RecordAccess::Write, *n);
    if (!file)
        return std::unexpected(std::move(file.error()));
    const FileId id = file->Id();
    if (const Memo* memo = MemoFor(id);
        memo && (*n < memo->number || (*n == memo->number && !SameDate(record.Date, memo->date))))
        Forget(id);
    return file->Write(*n, PackDayRecord(record));
}

RecordResult<FoundRecord> RecordFile::TryFindRecord(const ClockMark& date, MeasureKind kind,
                                                    const std::optional<std::string>& path)
{
    auto found = Records(PathOf(kind, path)).FindFirst(OfDate(date));
    if (!found)
        return std::unexpected(std::move(found.error()));
    if (found->number == 0)
        return FoundRecord{};
    return FoundRecord{found->number, UnpackDayRecord(found->bytes)};
}

RecordResult<RecordFileHandle> RecordFile::OpenForSave(const std::string& path,
                                                       const ClockMark& date, MeasureKind kind,
                                                       std::uint64_t& size)
{
    if (std::unique_ptr<File> kept = TakeKept(path, size))
        return RecordFileHandle(std::move(kept), path, kDayRecordSize);
    const FixedRecordFile records = Records(path);
    auto file = records.Open(RecordAccess::Write);
    if (!file) {
        // Name the record the write was meant for, as the log of the failed write shows it.
        auto found = TryFindRecord(date, kind, path);
        if (!found)
            return std::unexpected(std::move(found.error()));
        std::int64_t n = found->number;
        if (n == 0) {
            auto count = records.Count();
            n = count ? static_cast<std::int64_t>(*count) + 1 : 1;
        }
        file.error().recordNumber = n;
        return file;
    }
    auto length = file->Size();
    if (!length)
        return std::unexpected(std::move(length.error()));
    size = *length;
    return file;
}

RecordResult<std::int32_t> RecordFile::TrySaveDayRecord(const DayRecord& record, MeasureKind kind,
                                                        const std::optional<std::string>& path)
{
    const std::string target = PathOf(kind, path);
    const ClockMark& date = record.Date;
    std::uint64_t fileSize = 0;
    auto file = OpenForSave(target, date, kind, fileSize);
    if (!file)
        return std::unexpected(std::move(file.error()));
    const FileId id = file->Id();
    const std::int32_t count = WholeRecords(fileSize, kDayRecordSize);

    std::int64_t number = 0;
    if (const Memo* memo = MemoFor(id)) {
        if (fileSize >= memo->size && SameDate(memo->date, date) && memo->number <= count) {
            auto bytes = file->Read(memo->number);
            if (bytes && bytes->size() == kDayRecordSize && SameDate(UnpackDayDate(*bytes), date))
                number = memo->number;
        }
        if (number == 0)
            Forget(id);
    }
    if (number == 0) {
        auto found = file->FindFirst(fileSize, OfDate(date));
        if (!found)
            return std::unexpected(std::move(found.error()));
        number = found->number != 0 ? found->number : static_cast<std::int64_t>(count) + 1;
    }
    auto n = CheckedRecordNumber(RecordOperation::Write, target, number);
    if (!n)
        return std::unexpected(std::move(n.error()));
    // A torn last record is dropped by the first write that does not already cover it, so the
    // file is whole again; rewritten whole, a crash leaves either the torn file or the mended one.
    if (fileSize % kDayRecordSize != 0 && *n <= count) {
        auto whole = file->Read(1, static_cast<std::size_t>(count));
        Forget(id);
        if (!whole)
            return std::unexpected(std::move(whole.error()));
        std::string bytes = std::move(*whole);
        bytes.resize(static_cast<std::size_t>(count) * kDayRecordSize);
        bytes.replace(static_cast<std::size_t>(*n - 1) * kDayRecordSize, kDayRecordSize,
                      PackDayRecord(record));
        if (auto replaced = m_fs.ReplaceAll(target, bytes); !replaced)
            return std::unexpected(
                RecordFailure{RecordOperation::Write, target, *n, std::move(replaced.error())});
        return *n;
    }
    if (auto written = file->Write(*n, PackDayRecord(record)); !written) {
        Forget(id);
        return std::unexpected(std::move(written.error()));
    }
    const std::uint64_t end = static_cast<std::uint64_t>(*n) * kDayRecordSize;
    Remember(id, date, *n, std::max(fileSize, end), target, file->Release());
    return *n;
}

RecordResult<std::vector<DayRecord>>
RecordFile::ReadAllRecords(MeasureKind kind, const std::optional<std::string>& path)
{
    return Records(PathOf(kind, path)).ReadAll(UnpackDayRecord);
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
