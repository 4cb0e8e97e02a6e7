#include "backup/BackupNames.h"

#include "base/AsciiText.h"
#include "platform/FileSystem.h"
#include "storage/Locations.h"
#include "storage/UserRecordCodec.h"
#include "users/UnitNames.h"

namespace kalvora {
namespace {

// The trimmed name must pass the validator; the name as stored must also be one folder.
Status CheckName(const std::string& name, NameKind kind, std::vector<std::string>& seen,
                 std::string_view file, std::int64_t number)
{
    const std::string trimmed = TrimSpaces(name);
    auto fault = CheckUnitName(trimmed, kind, seen);
    if (!fault && !IsSafePathName(name))
        fault = NameFault::Separator;
    if (fault)
        return Fail(kCodeBadValue, std::string(file) + " のレコード " + std::to_string(number) +
                                       " の名前 \"" + name + "\": " + NameFaultText(*fault));
    seen.push_back(trimmed);
    return {};
}

} // namespace

Status CheckRecordLength(std::string_view bytes, std::size_t recordLength, std::string_view file)
{
    if (bytes.size() % recordLength != 0)
        return Fail(kCodeBadValue, std::string(file) + " の長さ " + std::to_string(bytes.size()) +
                                       " は " + std::to_string(recordLength) +
                                       " バイトのレコードの倍数ではありません");
    return {};
}

Result<std::string> ReadIfPresent(FileSystem& fs, const std::string& path)
{
    auto size = fs.FileSize(path);
    if (!size)
        return std::unexpected(size.error());
    if (!*size)
        return std::string();
    return fs.ReadAll(path);
}

Result<std::vector<UserRecord>> CheckedUsers(std::string_view bytes, std::string_view file)
{
    if (auto length = CheckRecordLength(bytes, kUserRecordLength, file); !length)
        return std::unexpected(length.error());
    std::vector<UserRecord> users;
    std::vector<std::string> seen;
    for (std::size_t at = 0; at < bytes.size(); at += kUserRecordLength) {
        const auto number = static_cast<std::int64_t>(at / kUserRecordLength) + 1;
        auto user = DecodeUser(bytes.substr(at, kUserRecordLength));
        if (!user)
            return std::unexpected(RecordError(file, number, user.error()));
        if (TrimSpaces(user->Name).empty())
            continue;
        if (auto named = CheckName(user->Name, NameKind::User, seen, file, number); !named)
            return std::unexpected(named.error());
        users.push_back(std::move(*user));
    }
    return users;
}

Result<std::vector<GroupRecord>> CheckedGroups(std::string_view bytes, std::string_view file)
{
    if (auto length = CheckRecordLength(bytes, kGroupRecordLength, file); !length)
        return std::unexpected(length.error());
    std::vector<GroupRecord> groups;
    std::vector<std::string> seen;
    for (std::size_t at = 0; at < bytes.size(); at += kGroupRecordLength) {
        const auto number = static_cast<std::int64_t>(at / kGroupRecordLength) + 1;
        auto group = DecodeGroup(bytes.substr(at, kGroupRecordLength));
        if (!group)
            return std::unexpected(RecordError(file, number, group.error()));
        if (TrimSpaces(group->GroupName).empty())
            continue;
        if (auto named = CheckName(group->GroupName, NameKind::Group, seen, file, number); !named)
            return std::unexpected(named.error());
        groups.push_back(std::move(*group));
    }
    return groups;
}

} // namespace kalvora
