#include "storage/UserFiles.h"

#include "platform/FileSystem.h"
#include "storage/FixedRecordFile.h"
#include "storage/Locations.h"
#include "storage/UserRecordCodec.h"

#include <cerrno>

namespace kalvora {
namespace {

Error AtPath(const std::string& path, const Error& cause)
{
    return Error{cause.code, path + ": " + cause.description};
}

std::unexpected<Error> Failed(const RecordFailure& failure)
{
    return std::unexpected(AtPath(failure.path, failure.error));
}

Status CheckNumber(std::int32_t number, const std::string& path)
{
    if (number >= 1)
        return {};
    return Fail(EINVAL, path + ": レコード番号 " + std::to_string(number) +
                            " は使えません (1 から始まります)。");
}

// What tells Users.sys from Group.sys: the record, its codec, how names compare and what a
// name that is not there gives.
struct UserKind {
    using Record = UserRecord;
    static constexpr std::size_t kLength = kUserRecordLength;
    static Result<std::string> Encode(const UserRecord& r) { return EncodeUser(r); }
    static Result<UserRecord> Decode(std::string_view bytes) { return DecodeUser(bytes); }
    static Result<std::string> DecodeName(std::string_view bytes) { return DecodeUserName(bytes); }
    static const std::string& NameOf(const UserRecord& r) { return r.Name; }
    // Names compare with surrounding spaces removed.
    static std::string Key(std::string_view name) { return TrimSpaces(name); }
    // A name that is not registered reads as a blank record: the new user of registration.
    static UserRecord Unknown() { return UserRecord{}; }
};

struct GroupKind {
    using Record = GroupRecord;
    static constexpr std::size_t kLength = kGroupRecordLength;
    static Result<std::string> Encode(const GroupRecord& r) { return EncodeGroup(r); }
    static Result<GroupRecord> Decode(std::string_view bytes) { return DecodeGroup(bytes); }
    static Result<std::string> DecodeName(std::string_view bytes) { return DecodeGroupName(bytes); }
    static const std::string& NameOf(const GroupRecord& r) { return r.GroupName; }
    // Exact comparison, no trimming.
    static std::string Key(std::string_view name) { return std::string(name); }
    static GroupRecord Unknown() { return GroupRecord{}; }
};

template <typename Kind> FixedRecordFile FileOf(FileSystem& fs, const std::string& path)
{
    return FixedRecordFile(fs, path, Kind::kLength);
}

template <typename Kind> Result<std::int32_t> CountIn(FileSystem& fs, const std::string& path)
{
    auto count = FileOf<Kind>(fs, path).Count();
    if (!count)
        return std::unexpected(AtPath(path, count.error()));
    return count;
}

template <typename Kind>
Result<typename Kind::Record> Decoded(const RecordBytes& read, const std::string& path)
{
    auto record = Kind::Decode(read.bytes);
    if (!record)
        return std::unexpected(RecordError(path, read.number, record.error()));
    return record;
}

// Without a number, the last record; past the last whole record, a record of zeros.
template <typename Kind>
Result<typename Kind::Record> ReadIn(FileSystem& fs, const std::string& path,
                                     std::optional<std::int32_t> number)
{
    const FixedRecordFile file = FileOf<Kind>(fs, path);
    RecordBytes read;
    if (number) {
        if (auto ok = CheckNumber(*number, path); !ok)
            return std::unexpected(ok.error());
        auto bytes = file.Read(*number);
        if (!bytes)
            return Failed(bytes.error());
        read = RecordBytes{*number, std::move(*bytes)};
    } else {
        auto last = file.ReadLast();
        if (!last)
            return Failed(last.error());
        if (auto ok = CheckNumber(last->number, path); !ok)
            return std::unexpected(ok.error());
        read = std::move(*last);
    }
    if (read.bytes.size() < Kind::kLength)
        return typename Kind::Record{};
    return Decoded<Kind>(read, path);
}

// Without a number, appends.
template <typename Kind>
Status WriteIn(FileSystem& fs, const std::string& path, const typename Kind::Record& record,
               std::optional<std::int32_t> number)
{
    auto bytes = Kind::Encode(record);
    if (!bytes)
        return std::unexpected(bytes.error());
    const FixedRecordFile file = FileOf<Kind>(fs, path);
    if (!number) {
        if (auto appended = file.Append(*bytes); !appended)
            return Failed(appended.error());
        return {};
    }
    if (auto ok = CheckNumber(*number, path); !ok)
        return ok;
    if (auto written = file.Write(*number, *bytes); !written)
        return Failed(written.error());
    return {};
}

// The first whole record whose name matches, number 0 when none. A name that cannot be
// decoded ends the walk with its error: it may have been the one looked for.
template <typename Kind, typename Walk>
Result<RecordBytes> FindName(std::string_view name, const std::string& path, Walk&& walk)
{
    const std::string wanted = Kind::Key(name);
    RecordBytes found;
    std::optional<Error> broken;
    auto walked = walk([&](std::int32_t number, std::string_view bytes) {
        auto key = Kind::DecodeName(bytes);
        if (!key) {
            broken = RecordError(path, number, key.error());
            return false;
        }
        if (Kind::Key(*key) != wanted)
            return true;
        found = RecordBytes{number, std::string(bytes)};
        return false;
    });
    if (!walked)
        return Failed(walked.error());
    if (broken)
        return std::unexpected(std::move(*broken));
    return found;
}

// One open; a missing file holds no records and is not created.
template <typename Kind>
Result<RecordBytes> FindIn(FileSystem& fs, const std::string& path, std::string_view name)
{
    const FixedRecordFile file = FileOf<Kind>(fs, path);
    return FindName<Kind>(name, path, [&](auto&& visit) { return file.ForEach(visit); });
}

template <typename Kind>
Result<typename Kind::Record> GetIn(FileSystem& fs, const std::string& path, std::string_view name)
{
    auto found = FindIn<Kind>(fs, path, name);
    if (!found)
        return std::unexpected(found.error());
    if (found->number == 0)
        return Kind::Unknown();
    return Decoded<Kind>(*found, path);
}

// Finds and writes within one open, so the record found is the one overwritten.
template <typename Kind>
Status SaveIn(FileSystem& fs, const std::string& path, const typename Kind::Record& record)
{
    auto bytes = Kind::Encode(record);
    if (!bytes)
        return std::unexpected(bytes.error());
    auto file = FileOf<Kind>(fs, path).Open(RecordAccess::Write);
    if (!file)
        return Failed(file.error());
    auto size = file->Size();
    if (!size)
        return Failed(size.error());
    auto found = FindName<Kind>(Kind::NameOf(record), path,
                                [&](auto&& visit) { return file->ForEach(*size, visit); });
    if (!found)
        return std::unexpected(found.error());
    std::int32_t number = found->number;
    if (number == 0) {
        auto next = file->NumberAfter(*size);
        if (!next)
            return Failed(next.error());
        number = *next;
    }
    if (auto written = file->Write(number, *bytes); !written)
        return Failed(written.error());
    return {};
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
    return CountIn<UserKind>(m_fs, UsersPath(path));
}

Result<UserRecord> UserFiles::ReadUser(std::optional<std::int32_t> number, const Path& path)
{
    return ReadIn<UserKind>(m_fs, UsersPath(path), number);
}

Status UserFiles::WriteUser(const UserRecord& record, std::optional<std::int32_t> number,
                            const Path& path)
{
    return WriteIn<UserKind>(m_fs, UsersPath(path), record, number);
}

Result<std::int32_t> UserFiles::FindUser(std::string_view name, const Path& path)
{
    auto found = FindIn<UserKind>(m_fs, UsersPath(path), name);
    if (!found)
        return std::unexpected(found.error());
    return found->number;
}

Result<UserRecord> UserFiles::GetUser(std::string_view name, const Path& path)
{
    return GetIn<UserKind>(m_fs, UsersPath(path), name);
}

Status UserFiles::SaveUser(const UserRecord& record, const Path& path)
{
    return SaveIn<UserKind>(m_fs, UsersPath(path), record);
}

Result<std::int32_t> UserFiles::CountGroups(const Path& path)
{
    return CountIn<GroupKind>(m_fs, GroupsPath(path));
}

Result<GroupRecord> UserFiles::ReadGroup(std::optional<std::int32_t> number, const Path& path)
{
    return ReadIn<GroupKind>(m_fs, GroupsPath(path), number);
}

Status UserFiles::WriteGroup(const GroupRecord& record, std::optional<std::int32_t> number,
                             const Path& path)
{
    return WriteIn<GroupKind>(m_fs, GroupsPath(path), record, number);
}

Result<std::int32_t> UserFiles::FindGroup(std::string_view name, const Path& path)
{
    auto found = FindIn<GroupKind>(m_fs, GroupsPath(path), name);
    if (!found)
        return std::unexpected(found.error());
    return found->number;
}

Result<GroupRecord> UserFiles::GetGroup(std::string_view name, const Path& path)
{
    return GetIn<GroupKind>(m_fs, GroupsPath(path), name);
}

Status UserFiles::SaveGroup(const GroupRecord& record, const Path& path)
{
    return SaveIn<GroupKind>(m_fs, GroupsPath(path), record);
}

Result<EntryList> UserFiles::ReadEntries(const Path& path)
{
    const std::string file = EntriesPath(path);
    auto data = FixedRecordFile(m_fs, file, kEntryRecordLength).Read(1, kEntrySlots);
    if (!data)
        return Failed(data.error());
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
    if (auto written = FixedRecordFile(m_fs, file, kEntryRecordLength).Write(1, bytes); !written)
        return Failed(written.error());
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

} // namespace kalvora
