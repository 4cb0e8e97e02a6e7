#include "storage/FixedRecordFile.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace kalvora {
namespace {

constexpr std::int64_t kLastNumber = std::numeric_limits<std::int32_t>::max();

std::unexpected<RecordFailure> Failed(RecordOperation operation, const std::string& path,
                                      std::int64_t number, Error error)
{
    return std::unexpected(RecordFailure{operation, path, number, std::move(error)});
}

std::uint64_t OffsetOf(std::int32_t number, std::size_t length)
{
    return static_cast<std::uint64_t>(number - 1) * length;
}

// What a random-access open meets on a file it may read but not write.
bool MayNotWrite(int code)
{
    return code == EACCES || code == EROFS || code == EPERM;
}

} // namespace

std::int32_t WholeRecords(std::uint64_t size, std::size_t length)
{
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(size / length, static_cast<std::uint64_t>(kLastNumber)));
}

RecordResult<std::int32_t> CheckedRecordNumber(RecordOperation operation, const std::string& path,
                                               std::int64_t number)
{
    if (number < 1 || number > kLastNumber)
        return Failed(operation, path, number,
                      Error{kCodeBadRecordNumber, "レコード番号が不正です。"});
    return static_cast<std::int32_t>(number);
}

RecordFileHandle::RecordFileHandle(std::unique_ptr<File> file, std::string path, std::size_t length)
    : m_file(std::move(file)), m_path(std::move(path)), m_length(length)
{
}

RecordResult<std::uint64_t> RecordFileHandle::Size()
{
    auto size = m_file->Size();
    if (!size)
        return Failed(RecordOperation::Read, m_path, 1, std::move(size.error()));
    return *size;
}

RecordResult<std::string> RecordFileHandle::Read(std::int32_t number, std::size_t count)
{
    auto bytes = m_file->ReadAt(OffsetOf(number, m_length), count * m_length);
    if (!bytes)
        return Failed(RecordOperation::Read, m_path, number, std::move(bytes.error()));
    return std::move(*bytes);
}

RecordResult<void> RecordFileHandle::Write(std::int32_t number, std::string_view bytes)
{
    if (auto written = m_file->WriteAt(OffsetOf(number, m_length), bytes); !written)
        return Failed(RecordOperation::Write, m_path, number, std::move(written.error()));
    return {};
}

RecordResult<std::int32_t> RecordFileHandle::NumberAfter(std::uint64_t size) const
{
    return CheckedRecordNumber(RecordOperation::Write, m_path,
                               static_cast<std::int64_t>(WholeRecords(size, m_length)) + 1);
}

RecordResult<void> RecordFileHandle::ReadChunks(std::uint64_t size, const Chunk& chunk)
{
    const auto count = static_cast<std::uint64_t>(WholeRecords(size, m_length));
    const std::uint64_t perRead = std::max<std::uint64_t>(1, kRecordChunkBytes / m_length);
    for (std::uint64_t first = 0; first < count; first += perRead) {
        const std::uint64_t wanted = std::min(perRead, count - first);
        auto bytes = m_file->ReadAt(first * m_length, static_cast<std::size_t>(wanted * m_length));
        if (!bytes)
            return Failed(RecordOperation::Read, m_path, static_cast<std::int64_t>(first + 1),
                          std::move(bytes.error()));
        const std::size_t whole = bytes->size() / m_length;
        if (!chunk(static_cast<std::int32_t>(first + 1),
                   std::string_view(*bytes).substr(0, whole * m_length)))
            break;
        if (whole < wanted)
            break; // the file became shorter while we read it
    }
    return {};
}

FixedRecordFile::FixedRecordFile(FileSystem& fs, std::string path, std::size_t length)
    : m_fs(fs), m_path(std::move(path)), m_length(length)
{
}

Result<std::int32_t> FixedRecordFile::Count() const
{
    auto size = m_fs.FileSize(m_path);
    if (!size)
        return std::unexpected(std::move(size.error()));
    return WholeRecords(size->value_or(0), m_length);
}

RecordResult<RecordFileHandle> FixedRecordFile::Open(RecordAccess access, std::int64_t number) const
{
    auto file = m_fs.Open(m_path, OpenMode::ReadWriteCreate);
    if (!file && access == RecordAccess::Random && MayNotWrite(file.error().code)) {
        if (auto readOnly = m_fs.Open(m_path, OpenMode::Read))
            file = std::move(readOnly);
    }
    if (!file)
        return Failed(access == RecordAccess::Write ? RecordOperation::Write
                                                    : RecordOperation::Read,
                      m_path, number, std::move(file.error()));
    return RecordFileHandle(std::move(*file), m_path, m_length);
}

RecordResult<std::optional<RecordFileHandle>> FixedRecordFile::OpenExisting() const
{
    auto file = m_fs.Open(m_path, OpenMode::Read);
    if (file)
        return RecordFileHandle(std::move(*file), m_path, m_length);
    auto size = m_fs.FileSize(m_path);
    if (size && !size->has_value())
        return std::nullopt;
    return Failed(RecordOperation::Read, m_path, 1, std::move(file.error()));
}

RecordResult<std::string> FixedRecordFile::Read(std::int64_t number, std::size_t count) const
{
    auto checked = CheckedRecordNumber(RecordOperation::Read, m_path, number);
    if (!checked)
        return std::unexpected(std::move(checked.error()));
    auto file = Open(RecordAccess::Random, number);
    if (!file)
        return std::unexpected(std::move(file.error()));
    return file->Read(*checked, count);
}

RecordResult<RecordBytes> FixedRecordFile::ReadLast() const
{
    auto file = Open(RecordAccess::Random, 0);
    if (!file)
        return std::unexpected(std::move(file.error()));
    auto size = file->Size();
    if (!size)
        return std::unexpected(std::move(size.error()));
    const std::int32_t last = WholeRecords(*size, m_length);
    if (last == 0)
        return RecordBytes{};
    auto bytes = file->Read(last);
    if (!bytes)
        return std::unexpected(std::move(bytes.error()));
    return RecordBytes{last, std::move(*bytes)};
}

RecordResult<void> FixedRecordFile::Write(std::int64_t number, std::string_view bytes) const
{
    auto checked = CheckedRecordNumber(RecordOperation::Write, m_path, number);
    if (!checked)
        return std::unexpected(std::move(checked.error()));
    auto file = Open(RecordAccess::Write, number);
    if (!file)
        return std::unexpected(std::move(file.error()));
    return file->Write(*checked, bytes);
}

RecordResult<std::int32_t> FixedRecordFile::Append(std::string_view bytes) const
{
    auto count = Count();
    if (!count)
        return Failed(RecordOperation::Write, m_path, 0, std::move(count.error()));
    const std::int64_t number = static_cast<std::int64_t>(*count) + 1;
    if (auto written = Write(number, bytes); !written)
        return std::unexpected(std::move(written.error()));
    return static_cast<std::int32_t>(number);
}

} // namespace kalvora
