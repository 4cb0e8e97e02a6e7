#include "storage/UserFiles.h"

#include "storage/Locations.h"
#include "platform/FileSystem.h"
#include "storage/UserRecordCodec.h"

#include <cerrno>
#include <functional>
#include <limits>
#include <memory>

namespace kalvora {
namespace {

using NameMatch = std::function<bool(const std::string&)>;
using KeyDecoder = Result<std::string> (*)(std::string_view);

Error AtPath(const std::string& path, const Error& cause)
{
    return Error{cause.code, path + ": " + cause.description};
}

// Record access always created a missing file, even for reading; a read-only file that
// exists still opens.
Result<std::unique_ptr<File>> OpenForReading(FileSystem& fs, const std::string& path)
{
    auto file = fs.Open(path, OpenMode::Read);
    if (!file && file.error().code == ENOENT)
        file = fs.Open(path, OpenMode::ReadWriteCreate);
    if (!file)
        return std::unexpected(AtPath(path, file.error()));
    return file;
}

Result<std::unique_ptr<File>> OpenForWriting(FileSystem& fs, const std::string& path)
{
    auto file = fs.Open(path, OpenMode::ReadWriteCreate);
    if (!file)
        return std::unexpected(AtPath(path, file.error()));
    return file;
}

Result<std::int32_t> WholeRecords(std::uint64_t size, std::size_t length, const std::string& path)
{
    const std::uint64_t count = size / length;
    if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return std::unexpected(AtPath(path, ErrnoError(EFBIG)));
    return static_cast<std::int32_t>(count);
}

Result<std::int32_t> CountRecords(FileSystem& fs, const std::string& path, std::size_t length)
{
    auto size = fs.FileSize(path);
    if (!size)
        return std::unexpected(AtPath(path, size.error()));
    if (!*size)
        return 0;
    return WholeRecords(**size, length, path);
}

Result<std::int32_t> SizeInRecords(File& file, std::size_t length, const std::string& path)
{
    auto size = file.Size();
    if (!size)
        return std::unexpected(AtPath(path, size.error()));
    return WholeRecords(*size, length, path);
}

Status CheckNumber(std::int32_t number, const std::string& path)
{
    if (number >= 1)
        return {};
    return Fail(EINVAL, path + ": レコード番号 " + std::to_string(number) +
                            " は使えません (1 から始まります)。");
}

std::uint64_t OffsetOf(std::int32_t number, std::size_t length)
{
    return static_cast<std::uint64_t>(number - 1) * length;
}

struct RecordRead {
    std::int32_t number = 0;
    std::optional<std::string> bytes; // nullopt past the last whole record
};

Result<RecordRead> ReadRecordBytes(FileSystem& fs, const std::string& path, std::size_t length,
                                   std::optional<std::int32_t> number)
{
    auto file = OpenForReading(fs, path);
    if (!file)
        return std::unexpected(file.error());
    if (!number) {
        auto count = SizeInRecords(**file, length, path);
        if (!count)
            return std::unexpected(count.error());
        number = *count;
    }
    if (auto ok = CheckNumber(*number, path); !ok)
        return std::unexpected(ok.error());
    auto bytes = (*file)->ReadAt(OffsetOf(*number, length), length);
    if (!bytes)
        return std::unexpected(AtPath(path, bytes.error()));
    if (bytes->size() < length)
        return RecordRead{*number, std::nullopt};
    return RecordRead{*number, std::move(*bytes)};
}

Status WriteRecordBytes(FileSystem& fs, const std::string& path, std::size_t length,
                        std::string_view bytes, std::optional<std::int32_t> number)
{
    auto file = OpenForWriting(fs, path);
    if (!file)
        return std::unexpected(file.error());
    if (!number) {
        auto count = SizeInRecords(**file, length, path);
        if (!count)
            return std::unexpected(count.error());
        number = *count + 1;
    }
    if (auto ok = CheckNumber(*number, path); !ok)
        return std::unexpected(ok.error());
    if (auto ok = (*file)->WriteAt(OffsetOf(*number, length), bytes); !ok)
        return std::unexpected(AtPath(path, ok.error()));
    return {};
}

// The first whole record whose name matches, 0 when none.
Result<std::int32_t> FindIn(std::string_view data, std::size_t length, KeyDecoder decodeKey,
                            const NameMatch& matches, const std::string& path)
{
    const std::size_t count = data.size() / length;
    for (std::size_t i = 0; i < count; ++i) {
        auto key = decodeKey(data.substr(i * length, length));
        if (!key)
            return std::unexpected(
                RecordError(path, static_cast<std::int64_t>(i + 1), key.error()));
        if (matches(*key))
            return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

struct Walk {
    std::string data;
    std::int32_t found = 0;
};

// The whole file in one read; a missing file holds no records.
Result<Walk> FindInFile(FileSystem& fs, const std::string& path, std::size_t length,
                        KeyDecoder decodeKey, const NameMatch& matches)
{
    auto data = fs.ReadAll(path);
    if (!data) {
        if (data.error().code == ENOENT)
            return Walk{};
        return std::unexpected(AtPath(path, data.error()));
    }
    auto found = FindIn(*data, length, decodeKey, matches, path);
    if (!found)
        return std::unexpected(found.error());
    return Walk{std::move(*data), *found};
}

// Finds and writes within one open, so the record found is the one overwritten.
Status SaveRecord(FileSystem& fs, const std::string& path, std::size_t length,
                  std::string_view bytes, KeyDecoder decodeKey, const NameMatch& matches)
{
    auto file = OpenForWriting(fs, path);
    if (!file)
        return std::unexpected(file.error());
    auto size = (*file)->Size();
    if (!size)
        return std::unexpected(AtPath(path, size.error()));
    auto data = (*file)->ReadAt(0, static_cast<std::size_t>(*size));
    if (!data)
        return std::unexpected(AtPath(path, data.error()));
    auto found = FindIn(*data, length, decodeKey, matches, path);
    if (!found)
        return std::unexpected(found.error());
    std::int32_t number = *found;
    if (number == 0) {
        auto count = WholeRecords(data->size(), length, path);
        if (!count)
            return std::unexpected(count.error());
        number = *count + 1;
    }
    if (auto ok = (*file)->WriteAt(OffsetOf(number, length), bytes); !ok)
        return std::unexpected(AtPath(path, ok.error()));
    return {};
}

template <typename Record>
Result<Record> DecodeAt(std::string_view data, std::int32_t number, std::size_t length,
                        Result<Record> (*decode)(std::string_view), const std::string& path)
{
    auto record = decode(data.substr(OffsetOf(number, length), length));
    if (!record)
        return std::unexpected(RecordError(path, number, record.error()));
    return record;
}

NameMatch TrimmedEquals(std::string_view name)
{
    return
        [wanted = TrimSpaces(name)](const std::string& key) { return TrimSpaces(key) == wanted; };
}

NameMatch ExactlyEquals(std::string_view name)
{
    return [wanted = std::string(name)](const std::string& key) { return key == wanted; };
}

} // namespace

UserFiles::UserFiles(FileSystem& fs, const Locations& locations) : m_fs(fs), m_locations(locations)
{
}

std::string UserFiles::UsersPath(const Path& path) const
{
    return path ? *path : m_locations.DataPath("Users.sys", MeasureKind::ProgramFolder);
}

std::string UserFiles::GroupsPath(const Path& path) const
{
    return path ? *path : m_locations.DataPath("Group.sys", MeasureKind::ProgramFolder);
}

std::string UserFiles::EntriesPath(const Path& path) const
{
    return path ? *path : m_locations.DataPath("Entry.sys", MeasureKind::CurrentUnit);
}

Result<std::int32_t> UserFiles::CountUsers(const Path& path)
{
    return CountRecords(m_fs, UsersPath(path), kUserRecordLength);
}

Result<UserRecord> UserFiles::ReadUser(std::optional<std::int32_t> number, const Path& path)
{
    const std::string file = UsersPath(path);
    auto read = ReadRecordBytes(m_fs, file, kUserRecordLength, number);
    if (!read)
        return std::unexpected(read.error());
    if (!read->bytes)
        return UserRecord{};
    auto record = DecodeUser(*read->bytes);
    if (!record)
        return std::unexpected(RecordError(file, read->number, record.error()));
    return record;
}

Status UserFiles::WriteUser(const UserRecord& record, std::optional<std::int32_t> number,
                            const Path& path)
{
    auto bytes = EncodeUser(record);
    if (!bytes)
        return std::unexpected(bytes.error());
    return WriteRecordBytes(m_fs, UsersPath(path), kUserRecordLength, *bytes, number);
}

Result<std::int32_t> UserFiles::FindUser(std::string_view name, const Path& path)
{
    auto walk =
        FindInFile(m_fs, UsersPath(path), kUserRecordLength, DecodeUserName, TrimmedEquals(name));
    if (!walk)
        return std::unexpected(walk.error());
    return walk->found;
}

Result<UserRecord> UserFiles::GetUser(std::string_view name, const Path& path)
{
    const std::string file = UsersPath(path);
    auto walk = FindInFile(m_fs, file, kUserRecordLength, DecodeUserName, TrimmedEquals(name));
    if (!walk)
        return std::unexpected(walk.error());
    if (walk->found == 0)
        return NewStateDefaults(ClockMark{}).User;
    return DecodeAt(walk->data, walk->found, kUserRecordLength, DecodeUser, file);
}

Status UserFiles::SaveUser(const UserRecord& record, const Path& path)
{
    auto bytes = EncodeUser(record);
    if (!bytes)
        return std::unexpected(bytes.error());
    return SaveRecord(m_fs, UsersPath(path), kUserRecordLength, *bytes, DecodeUserName,
                      TrimmedEquals(record.Name));
}

Result<std::int32_t> UserFiles::CountGroups(const Path& path)
{
    return CountRecords(m_fs, GroupsPath(path), kGroupRecordLength);
}

Result<GroupRecord> UserFiles::ReadGroup(std::optional<std::int32_t> number, const Path& path)
{
    const std::string file = GroupsPath(path);
    auto read = ReadRecordBytes(m_fs, file, kGroupRecordLength, number);
    if (!read)
        return std::unexpected(read.error());
    if (!read->bytes)
        return GroupRecord{};
    auto record = DecodeGroup(*read->bytes);
    if (!record)
        return std::unexpected(RecordError(file, read->number, record.error()));
    return record;
}

Status UserFiles::WriteGroup(const GroupRecord& record, std::optional<std::int32_t> number,
                             const Path& path)
{
    auto bytes = EncodeGroup(record);
    if (!bytes)
        return std::unexpected(bytes.error());
    return WriteRecordBytes(m_fs, GroupsPath(path), kGroupRecordLength, *bytes, number);
}

Result<std::int32_t> UserFiles::FindGroup(std::string_view name, const Path& path)
{
    auto walk = FindInFile(m_fs, GroupsPath(path), kGroupRecordLength, DecodeGroupName,
                           ExactlyEquals(name));
    if (!walk)
        return std::unexpected(walk.error());
    return walk->found;
}

Result<GroupRecord> UserFiles::GetGroup(std::string_view name, const Path& path)
{
    const std::string file = GroupsPath(path);
    auto walk = FindInFile(m_fs, file, kGroupRecordLength, DecodeGroupName, ExactlyEquals(name));
    if (!walk)
        return std::unexpected(walk.error());
    if (walk->found == 0)
        return GroupRecord{};
    return DecodeAt(walk->data, walk->found, kGroupRecordLength, DecodeGroup, file);
}

Status UserFiles::SaveGroup(const GroupRecord& record, const Path& path)
{
    auto bytes = EncodeGroup(record);
    if (!bytes)
        return std::unexpected(bytes.error());
    return SaveRecord(m_fs, GroupsPath(path), kGroupRecordLength, *bytes, DecodeGroupName,
                      ExactlyEquals(record.GroupName));
}

Result<EntryList> UserFiles::ReadEntries(const Path& path)
{
    const std::string file = EntriesPath(path);
    auto opened = OpenForReading(m_fs, file);
    if (!opened)
        return std::unexpected(opened.error());
    auto data = (*opened)->ReadAt(0, kEntrySlots * kEntryRecordLength);
    if (!data)
        return std::unexpected(AtPath(file, data.error()));
    EntryList names;
    const std::size_t whole = data->size() / kEntryRecordLength;
    for (std::size_t i = 0; i < whole; ++i) {
        auto name =
            DecodeEntry(std::string_view(*data).substr(i * kEntryRecordLength, kEntryRecordLength));
        if (!name)
            return std::unexpected(
                RecordError(file, static_cast<std::int64_t>(i + 1), name.error()));
        names[i] = std::move(*name);
    }
    return names;
}

Status UserFiles::WriteEntries(std::span<const std::string> names, const Path& path)
{
    const std::string file = EntriesPath(path);
    std::string bytes;
    bytes.reserve(names.size() * kEntryRecordLength);
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto record = EncodeEntry(names[i]);
        if (!record)
            return std::unexpected(
                RecordError(file, static_cast<std::int64_t>(i + 1), record.error()));
        bytes += *record;
    }
    auto opened = OpenForWriting(m_fs, file);
    if (!opened)
        return std::unexpected(opened.error());
    if (auto ok = (*opened)->WriteAt(0, bytes); !ok)
        return std::unexpected(AtPath(file, ok.error()));
    return {};
}

int UserFiles::CountEntries(const EntryList& names)
{
    int count = 0;
    for (const std::string& name : names) {
        if (!TrimSpaces(name).empty())
            ++count;
    }
    return count;
}

NewState UserFiles::NewUserDefaults(const std::string& name, const ClockMark& now)
{
    NewState state = NewStateDefaults(now);
    state.User.Name = name;
    return state;
}

} // namespace kalvora
