#pragma once

#include "base/Error.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kalvora {

// A record number below 1 or beyond 2^31 - 1; the code random access used for it.
inline constexpr int kCodeBadRecordNumber = 63;

enum class RecordOperation { Read, Write };

// A failed access, with what the error log and the message need: which procedure failed, on
// which file and record.
struct RecordFailure {
    RecordOperation operation = RecordOperation::Read;
    std::string path;
    std::int64_t recordNumber = 0;
    Error error;
};

template <typename T> using RecordResult = std::expected<T, RecordFailure>;

// What one bulk read takes in: 5 MB, 65536 day records. Every real file is one read, a huge
// one stays bounded.
inline constexpr std::uint64_t kRecordChunkBytes = 65536 * 78;

// One record as stored and its number; number 0 and no bytes when there is none.
struct RecordBytes {
    std::int32_t number = 0;
    std::string bytes;
};

// Whole records in `size` bytes, at most 2^31 - 1: a partial record at the end does not count,
// and a record beyond the numbers cannot be reached.
std::int32_t WholeRecords(std::uint64_t size, std::size_t length);

// `number` when it can name a record, otherwise a failure of `operation` naming it.
RecordResult<std::int32_t> CheckedRecordNumber(RecordOperation operation, const std::string& path,
                                               std::int64_t number);

enum class RecordAccess {
    // Read and write, read only when the file may not be written, as random access opens a
    // file without an access clause. A missing file is created.
    Random,
    // Read and write; a missing file is created.
    Write,
};

template <typename Decode>
using DecodedRecords = std::vector<std::decay_t<std::invoke_result_t<Decode&, std::string_view>>>;

// One open record file, for an operation of several steps that must see the same file (a
// search and the write of what it found), or for a file kept open between calls. Failures of
// a whole-file step name record 1.
class RecordFileHandle {
public:
    RecordFileHandle(std::unique_ptr<File> file, std::string path, std::size_t length);

    const std::string& Path() const { return m_path; }
    FileId Id() const { return m_file->Id(); }
    // The open file, to keep it beyond this handle.
    std::unique_ptr<File> Release() { return std::move(m_file); }

    RecordResult<std::uint64_t> Size();
    // `count` records from `number` on in one read; fewer bytes, down to none, past the end.
    RecordResult<std::string> Read(std::int32_t number, std::size_t count = 1);
    // `bytes`, one record or several, from record `number` on.
    RecordResult<void> Write(std::int32_t number, std::string_view bytes);
    // The number an appended record gets in a file of `size` bytes: it overwrites a partial
    // record at the end.
    RecordResult<std::int32_t> NumberAfter(std::uint64_t size) const;

    // Every whole record of the first `size` bytes in file order, read in large chunks;
    // visit(number, bytes) returns false to stop. A failed read names the first record it held.
    template <typename Visit> RecordResult<void> ForEach(std::uint64_t size, Visit&& visit);
    // The first whole record for which matches(bytes) holds.
    template <typename Match>
    RecordResult<RecordBytes> FindFirst(std::uint64_t size, Match&& matches);
    // Every whole record, each through decode(bytes).
    template <typename Decode>
    RecordResult<DecodedRecords<Decode>> ReadAll(std::uint64_t size, Decode&& decode);

private:
    using Chunk = std::function<bool(std::int32_t first, std::string_view records)>;
    // The one bulk read loop: whole records only, a chunk at a time.
    RecordResult<void> ReadChunks(std::uint64_t size, const Chunk& chunk);

    std::unique_ptr<File> m_file;
    std::string m_path;
    std::size_t m_length;
};

// A file of fixed-length records numbered from 1: the day records, Users.sys, Group.sys and
// Entry.sys. Only whole records count: Count and the walks ignore a partial record at the end,
// Read gives the bytes there are, Append overwrites it. Each call opens the file at most once.
// Reads and writes create a missing file; Count and the walks never do, and find no records
// where nothing (or no regular file) is at the path.
class FixedRecordFile {
public:
    FixedRecordFile(FileSystem& fs, std::string path, std::size_t length);

    const std::string& Path() const { return m_path; }

    // Looks at the path only.
    Result<std::int32_t> Count() const;

    // A failure names `number`, the record the open is for.
    RecordResult<RecordFileHandle> Open(RecordAccess access, std::int64_t number = 1) const;
    // Read only; nullopt when there is no file to read.
    RecordResult<std::optional<RecordFileHandle>> OpenExisting() const;

    // `count` records from `number` on, with random access.
    RecordResult<std::string> Read(std::int64_t number, std::size_t count = 1) const;
    // The last whole record, with random access.
    RecordResult<RecordBytes> ReadLast() const;
    RecordResult<void> Write(std::int64_t number, std::string_view bytes) const;
    // Counts, then writes after the last whole record; the record's number.
    RecordResult<std::int32_t> Append(std::string_view bytes) const;

    template <typename Visit> RecordResult<void> ForEach(Visit&& visit) const
    {
        return WalkExisting<void>([&](RecordFileHandle& file, std::uint64_t size) {
            return file.ForEach(size, std::forward<Visit>(visit));
        });
    }
    template <typename Match> RecordResult<RecordBytes> FindFirst(Match&& matches) const
    {
        return WalkExisting<RecordBytes>([&](RecordFileHandle& file, std::uint64_t size) {
            return file.FindFirst(size, std::forward<Match>(matches));
        });
    }
    template <typename Decode> RecordResult<DecodedRecords<Decode>> ReadAll(Decode&& decode) const
    {
        return WalkExisting<DecodedRecords<Decode>>(
            [&](RecordFileHandle& file, std::uint64_t size) {
                return file.ReadAll(size, std::forward<Decode>(decode));
            });
    }

private:
    template <typename T, typename Walk> RecordResult<T> WalkExisting(Walk&& walk) const;

    FileSystem& m_fs;
    std::string m_path;
    std::size_t m_length;
};

template <typename Visit>
RecordResult<void> RecordFileHandle::ForEach(std::uint64_t size, Visit&& visit)
{
    return ReadChunks(size, [&](std::int32_t first, std::string_view records) {
        std::int32_t number = first;
        for (std::size_t at = 0; at < records.size(); at += m_length, ++number) {
            if (!visit(number, records.substr(at, m_length)))
                return false;
        }
        return true;
    });
}

template <typename Match>
RecordResult<RecordBytes> RecordFileHandle::FindFirst(std::uint64_t size, Match&& matches)
{
    RecordBytes found;
    auto walked = ForEach(size, [&](std::int32_t number, std::string_view bytes) {
        if (!matches(bytes))
            return true;
        found = RecordBytes{number, std::string(bytes)};
        return false;
    });
    if (!walked)
        return std::unexpected(std::move(walked.error()));
    return found;
}

template <typename Decode>
RecordResult<DecodedRecords<Decode>> RecordFileHandle::ReadAll(std::uint64_t size, Decode&& decode)
{
    DecodedRecords<Decode> records;
    records.reserve(static_cast<std::size_t>(WholeRecords(size, m_length)));
    auto walked = ForEach(size, [&](std::int32_t, std::string_view bytes) {
        records.push_back(decode(bytes));
        return true;
    });
    if (!walked)
        return std::unexpected(std::move(walked.error()));
    return records;
}

template <typename T, typename Walk>
RecordResult<T> FixedRecordFile::WalkExisting(Walk&& walk) const
{
    auto file = OpenExisting();
    if (!file)
        return std::unexpected(std::move(file.error()));
    if (!*file) {
        if constexpr (std::is_void_v<T>)
            return {};
        else
            return T{};
    }
    auto size = (*file)->Size();
    if (!size)
        return std::unexpected(std::move(size.error()));
    return walk(**file, *size);
}

} // namespace kalvora
