#include "users/GroupAdmin.h"

#include "base/AsciiText.h"
#include "base/PasswordDigest.h"
#include "platform/FileSystem.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/SettingsStore.h"
#include "storage/UserFiles.h"
#include "storage/UserRecordCodec.h"
#include "users/UndoSteps.h"
#include "users/UnitNames.h"

#include <algorithm>

namespace kalvora {
namespace {

std::string Failed(const std::string& what, const Error& error)
{
    return what + ": " + error.description;
}

const char* const kGroupsFailed = "グループ情報 (Group.sys) に書き込めません";
const char* const kUsersFailed = "ユーザー情報 (Users.sys) に書き込めません";
const char* const kEntriesFailed = "メンバー一覧 (Entry.sys) に書き込めません";

// A name that stands for one folder below Group/ and nothing else.
bool IsGroupFolderName(const std::string& name)
{
    return !TrimSpaces(name).empty() && IsSafePathName(name) &&
           name.find('\\') == std::string::npos;
}

std::string GroupFolder(const GroupServices& s, const std::string& name)
{
    std::string folder = s.locations.DataPath("", MeasureKind::Group, name);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string GroupSection(const std::string& name)
{
    return "Group\\" + name;
}

std::string GroupsFile(const GroupServices& s)
{
    return s.locations.DataPath("Group.sys", MeasureKind::ProgramFolder);
}

std::string EntriesFile(const GroupServices& s, const std::string& group)
{
    return s.locations.DataPath("Entry.sys", MeasureKind::Group, group);
}

Changed<std::vector<GroupRecord>> ReadGroups(GroupServices& s)
{
    auto count = s.users.CountGroups();
    if (!count)
        return std::unexpected(Failed("グループ情報 (Group.sys) を読めません", count.error()));
    std::vector<GroupRecord> groups;
    for (std::int32_t n = 1; n <= *count; ++n) {
        auto group = s.users.ReadGroup(n);
        if (!group)
            return std::unexpected(Failed("グループ情報 (Group.sys) を読めません", group.error()));
        groups.push_back(std::move(*group));
    }
    return groups;
}

// Group.sys rewritten whole; absent when no group is left.
Status StoreGroups(GroupServices& s, const std::vector<GroupRecord>& groups)
{
    const std::string path = GroupsFile(s);
    if (groups.empty()) {
        auto present = s.fs.FileSize(path);
        if (!present)
            return std::unexpected(present.error());
        return *present ? s.fs.Remove(path) : Status{};
    }
    std::string bytes;
    for (const GroupRecord& group : groups) {
        auto record = EncodeGroup(group);
        if (!record)
            return std::unexpected(record.error());
        bytes += *record;
    }
    return s.fs.ReplaceAll(path, bytes);
}

// False when no record has the name (sections ignore case, so nothing else may go then).
Result<bool> RemoveGroupRecord(GroupServices& s, const std::string& name)
{
    auto groups = ReadGroups(s);
    if (!groups)
        return std::unexpected(Error{0, groups.error()});
    const auto found = std::find_if(groups->begin(), groups->end(),
                                    [&](const GroupRecord& g) { return g.GroupName == name; });
    if (found == groups->end())
        return false;
    groups->erase(found);
    if (auto stored = StoreGroups(s, *groups); !stored)
        return std::unexpected(stored.error());
    return true;
}

Changed<GroupRecord> ExistingGroup(GroupServices& s, const std::string& name)
{
    auto number = s.users.FindGroup(name);
    if (!number)
        return std::unexpected(Failed("グループ情報 (Group.sys) を読めません", number.error()));
    if (*number == 0 || !IsGroupFolderName(name))
        return std::unexpected("グループ " + name + " は見つかりません。");
    auto group = s.users.ReadGroup(*number);
    if (!group)
        return std::unexpected(Failed("グループ情報 (Group.sys) を読めません", group.error()));
    return *group;
}

// Every member's record made personal; put back when a later step fails.
Changed<void> MakeMembersPersonal(GroupServices& s, const std::vector<std::string>& members,
                                  UndoSteps& undo)
{
    for (const std::string& member : members) {
        auto number = s.users.FindUser(member);
        if (!number)
            return std::unexpected(Failed("ユーザー情報 (Users.sys) を読めません", number.error()));
        if (*number == 0)
            continue;
        auto user = s.users.ReadUser(*number);
        if (!user)
            return std::unexpected(Failed("ユーザー情報 (Users.sys) を読めません", user.error()));
        UserRecord personal = *user;
        personal.AccessMode = 0;
        personal.GroupName.clear();
        if (auto saved = s.users.SaveUser(personal); !saved)
            return std::unexpected(Failed(kUsersFailed, saved.error()));
        undo.Add([&s, old = *user] { (void)s.users.SaveUser(old); });
    }
    return {};
}

} // namespace

void RemoveFolderTree(FileSystem& fs, const std::string& folder)
{
    auto entries = fs.ListEntries(folder);
    if (entries) {
        for (const FolderEntry& entry : *entries) {
            const std::string path = folder + "/" + entry.name;
            if (entry.kind == FolderEntry::Kind::Folder)
                RemoveFolderTree(fs, path);
            else
                (void)fs.Remove(path); // a link goes as a link
        }
    }
    (void)fs.RemoveFolder(folder);
}

void RemoveGroup(GroupServices& s, const std::string& name)
{
    if (!IsGroupFolderName(name))
        return;
    auto removed = RemoveGroupRecord(s, name);
    if (!removed || !*removed)
        return;
    RemoveFolderTree(s.fs, GroupFolder(s, name));
    (void)s.store.DeleteValues(GroupSection(name));
}

Changed<std::vector<std::string>> GroupNames(GroupServices& s)
{
    auto groups = ReadGroups(s);
    if (!groups)
        return std::unexpected(groups.error());
    std::vector<std::string> names;
    for (const GroupRecord& group : *groups)
        names.push_back(group.GroupName);
    return names;
}

Changed<std::vector<std::string>> GroupMembers(GroupServices& s, const std::string& group)
{
    if (!IsGroupFolderName(group))
        return std::vector<std::string>{};
    const std::string path = EntriesFile(s, group);
    auto present = s.fs.FileSize(path);
    if (present && !*present)
        return std::vector<std::string>{}; // not made by a look
    auto entries = s.users.ReadEntries(path);
    if (!entries)
        return std::unexpected(Failed("メンバー一覧 (Entry.sys) を読めません", entries.error()));
    std::vector<std::string> members;
    for (const std::string& slot : *entries) {
        if (!TrimSpaces(slot).empty())
            members.push_back(TrimSpaces(slot));
    }
    return members;
}

Changed<void> CreateGroup(GroupServices& s, const std::string& creator, const NewGroup& group,
                          const ClockMark& now)
{
    auto names = GroupNames(s);
    if (!names)
        return std::unexpected(names.error());
    if (auto fault = CheckUnitName(group.name, NameKind::Group, *names))
        return std::unexpected(fault == NameFault::Taken
                                   ? std::string("既存のグループと名前が重複しています。既存のグル"
                                                 "ープを削除してから再登録して下さい。")
                                   : NameFaultText(*fault));
    const std::string folder = GroupFolder(s, group.name);
    if (s.fs.IsFolder(folder) || s.fs.IsPlainFile(folder))
        return std::unexpected("グループのフォルダ " + folder + " が既にあります。");
    auto number = s.users.FindUser(creator);
    if (!number)
        return std::unexpected(Failed("ユーザー情報 (Users.sys) を読めません", number.error()));
    if (*number == 0)
        return std::unexpected("ユーザー " + creator + " は登録されていません。");
    auto user = s.users.ReadUser(*number);
    if (!user)
        return std::unexpected(Failed("ユーザー情報 (Users.sys) を読めません", user.error()));
    if (user->AccessMode != 0)
        return std::unexpected(std::string("個人計測のユーザーだけがグループを作れます。"));
    auto personal = s.registry.ReadSystem(creator);
    if (!personal)
        return std::unexpected(Failed("個人のシステム設定を読めません", personal.error()));

    UndoSteps undo;
    const std::string groupArea = s.locations.DataPath("Group", MeasureKind::ProgramFolder);
    if (!s.fs.IsFolder(groupArea))
        (void)s.fs.MakeFolder(groupArea);
    if (auto made = s.fs.MakeFolder(folder); !made)
        return std::unexpected(Failed("グループのフォルダを作れません", made.error()));
    undo.Add([&] { RemoveFolderTree(s.fs, folder); });

    const std::string personalFile =
        s.locations.DataPath("Kalvo.KVD", MeasureKind::Personal, creator);
    auto present = s.fs.FileSize(personalFile);
    if (!present)
        return std::unexpected(Failed("個人の記録ファイルを読めません", present.error()));
    if (*present) {
        const std::string unitFile =
            s.locations.DataPath("Kalvo.KVD", MeasureKind::Group, group.name);
        if (auto copied = s.fs.Copy(personalFile, unitFile); !copied)
            return std::unexpected(Failed("グループの記録ファイルを作れません", copied.error()));
    }

    EntryList entries{};
    entries[0] = creator;
    if (auto written = s.users.WriteEntries(entries, EntriesFile(s, group.name)); !written)
        return std::unexpected(Failed(kEntriesFailed, written.error()));

    GroupSystemRecord unit;
    unit.Start = now;
    unit.Last = personal->Last;
    unit.Time = personal->Time;
    unit.StartingTimes = personal->StartingTimes;
    unit.EndingTimes = personal->EndingTimes;
    unit.Completed = true;
    if (auto written = s.registry.WriteUnitSystem(unit, group.name, 2); !written)
        return std::unexpected(Failed("グループのシステム設定に書き込めません", written.error()));
    undo.Add([&] { (void)s.store.DeleteValues(GroupSection(group.name)); });

    GroupRecord record;
    record.GroupName = group.name;
    record.HasManager = true;
    record.Manager = creator;
    record.UseEntryPassWord = group.useEntryPassWord;
    record.EntryPassWord =
        group.useEntryPassWord ? DigestPassword(group.entryPassWord, PasswordKind::Group) : 0;
    record.AutoDelete = group.autoDelete;
    record.Message = group.message;
    const std::string groupsFile = GroupsFile(s);
    auto groupsBefore = s.fs.FileSize(groupsFile);
    undo.Add([&] {
        (void)RemoveGroupRecord(s, group.name);
        // An append that failed after creating the file leaves it empty.
        auto after = s.fs.FileSize(groupsFile);
        if (groupsBefore && !*groupsBefore && after && *after && **after == 0)
            (void)s.fs.Remove(groupsFile);
    });
    if (auto written = s.users.WriteGroup(record); !written)
        return std::unexpected(Failed(kGroupsFailed, written.error()));

    UserRecord member = *user;
    member.AccessMode = 2;
    member.GroupName = group.name;
    if (auto saved = s.users.SaveUser(member); !saved)
        return std::unexpected(Failed(kUsersFailed, saved.error()));
    undo.Keep();
    return {};
}

Changed<void> DeleteGroup(GroupServices& s, const std::string& name)
{
    auto members = GroupMembers(s, name);
    if (!members)
        return std::unexpected(members.error());
    if (!members->empty())
        return std::unexpected(std::string("ユーザが存在します。削除できません。"));
    if (auto group = ExistingGroup(s, name); !group)
        return std::unexpected(group.error());
    RemoveGroup(s, name);
    return {};
}

Changed<void> RenameGroup(GroupServices& s, const std::string& oldName, const std::string& newName)
{
    auto group = ExistingGroup(s, oldName);
    if (!group)
        return std::unexpected(group.error());
    auto names = GroupNames(s);
    if (!names)
        return std::unexpected(names.error());
    if (auto fault = CheckUnitName(newName, NameKind::Group, *names))
        return std::unexpected(
            fault == NameFault::Taken
                ? std::string(
                      "既存のグループと名前が重複します。グループ名は変更できませんでした。")
                : NameFaultText(*fault));
    const std::string from = GroupFolder(s, oldName);
    const std::string to = GroupFolder(s, newName);
    if (s.fs.IsFolder(to) || s.fs.IsPlainFile(to))
        return std::unexpected("グループのフォルダ " + to + " が既にあります。");
    auto number = s.users.FindGroup(oldName);
    if (!number || *number == 0)
        return std::unexpected("グループ " + oldName + " は見つかりません。");
    // Read first, so that a store that cannot be read stops the rename before anything moves.
    auto oldSystem = s.store.GetAllValues(GroupSection(oldName) + "\\System");
    if (!oldSystem)
        return std::unexpected(Failed("グループのシステム設定を読めません", oldSystem.error()));

    UndoSteps undo;
    if (s.fs.IsFolder(from)) {
        if (auto moved = s.fs.Rename(from, to); !moved)
            return std::unexpected(
                Failed("グループのフォルダの名前を変更できません", moved.error()));
        undo.Add([&] { (void)s.fs.Rename(to, from); });
    }

    GroupRecord renamed = *group;
    renamed.GroupName = newName;
    if (auto written = s.users.WriteGroup(renamed, *number); !written)
        return std::unexpected(Failed(kGroupsFailed, written.error()));
    undo.Add([&] { (void)s.users.WriteGroup(*group, *number); });

    auto members = GroupMembers(s, newName);
    if (!members)
        return std::unexpected(members.error());
    for (const std::string& member : *members) {
        auto user = s.users.GetUser(member);
        if (!user)
            return std::unexpected(Failed("ユーザー情報 (Users.sys) を読めません", user.error()));
        if (TrimSpaces(user->Name).empty())
            continue;
        UserRecord moved = *user;
        moved.GroupName = newName;
        if (auto saved = s.users.SaveUser(moved); !saved)
            return std::unexpected(Failed(kUsersFailed, saved.error()));
        undo.Add([&s, old = *user] { (void)s.users.SaveUser(old); });
    }

    // Last, in one transaction: a failure before it is undone step by step, and a crash
    // leaves the settings under one name, never under both.
    if (auto moved = s.store.MoveSection(GroupSection(oldName), GroupSection(newName)); !moved)
        return std::unexpected(Failed("グループのシステム設定に書き込めません", moved.error()));
    undo.Keep();
    return {};
}

Changed<void> SaveGroupSettings(GroupServices& s, const GroupRecord& group)
{
    auto number = s.users.FindGroup(group.GroupName);
    if (!number)
        return std::unexpected(Failed("グループ情報 (Group.sys) を読めません", number.error()));
    if (*number == 0)
        return std::unexpected("グループ " + group.GroupName + " は見つかりません。");
    if (auto written = s.users.WriteGroup(group, *number); !written)
        return std::unexpected(Failed(kGroupsFailed, written.error()));
    return {};
}

Changed<void> HandOverManager(GroupServices& s, const std::string& name,
                              const std::optional<std::string>& member)
{
    auto group = ExistingGroup(s, name);
    if (!group)
        return std::unexpected(group.error());
    if (member) {
        auto members = GroupMembers(s, name);
        if (!members)
            return std::unexpected(members.error());
        if (std::find(members->begin(), members->end(), *member) == members->end())
            return std::unexpected("ユーザ " + *member + " はこのグループの一員ではありません。");
    }
    group->HasManager = member.has_value();
    group->Manager = member.value_or(std::string());
    return SaveGroupSettings(s, *group);
}

Changed<void> BreakUpGroup(GroupServices& s, const std::string& name)
{
    auto group = ExistingGroup(s, name);
    if (!group)
        return std::unexpected(group.error());
    const std::string entriesFile = EntriesFile(s, name);
    auto entries = s.users.ReadEntries(entriesFile);
    if (!entries)
        return std::unexpected(Failed("メンバー一覧 (Entry.sys) を読めません", entries.error()));
    std::vector<std::string> members;
    for (const std::string& slot : *entries) {
        if (!TrimSpaces(slot).empty())
            members.push_back(TrimSpaces(slot));
    }
    UndoSteps undo;
    if (auto personal = MakeMembersPersonal(s, members, undo); !personal)
        return personal;
    const EntryList emptied{};
    if (auto written = s.users.WriteEntries(emptied, entriesFile); !written)
        return std::unexpected(Failed(kEntriesFailed, written.error()));
    undo.Keep();

    if (group->AutoDelete) {
        RemoveGroup(s, name);
        return {};
    }
    group->HasManager = false;
    group->Manager.clear();
    if (auto saved = SaveGroupSettings(s, *group); !saved)
        return saved;
    auto unit = s.registry.ReadUnitSystem(name, MeasureKind::Group);
    GroupSystemRecord zero = unit ? *unit : GroupSystemRecord{};
    zero.Time = 0;
    zero.StartingTimes = 0;
    zero.EndingTimes = 0;
    zero.Completed = true;
    (void)s.registry.WriteUnitSystem(zero, name, 2);
    // The folder stays, emptied; errors are ignored as the removal of a group ignores them.
    const std::string folder = GroupFolder(s, name);
    if (auto inside = s.fs.ListEntries(folder)) {
        for (const FolderEntry& entry : *inside) {
            const std::string path = folder + "/" + entry.name;
            if (entry.kind == FolderEntry::Kind::Folder)
                RemoveFolderTree(s.fs, path);
            else
                (void)s.fs.Remove(path);
        }
    }
    return {};
}

} // namespace kalvora
