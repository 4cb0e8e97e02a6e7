#include "backup/BackupSet.h"

#include "backup/BackupNames.h"
#include "backup/PairList.h"
#include "base/AsciiText.h"
#include "base/Cp932.h"
#include "base/Utf8Text.h"
#include "platform/FileSystem.h"
#include "runtime/Ui.h"
#include "storage/DayRecord.h"
#include "storage/IniRecords.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/UserRecordCodec.h"
#include "users/GroupAdmin.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace kalvora {
namespace {

std::string Folder(const std::string& programFolder, std::string_view name)
{
    return programFolder + std::string(name);
}

struct UserSnapshot {
    UserRecord user;
    SystemRecord system;
    std::vector<std::pair<PairListKind, SettingValues>> lists;
};

struct GroupSnapshot {
    std::string name;
    GroupSystemRecord system;
};

// Every setting the set holds, read in one view of the store.
struct SettingsSnapshot {
    PublicSystemRecord publicSystem;
    std::vector<UserSnapshot> users;
    std::vector<GroupSnapshot> groups;
    std::optional<GroupSystemRecord> publicUnit;
    std::optional<SettingValues> words;
};

Status TakeSnapshot(BackupServices& s, const std::vector<UserRecord>& users,
                    const std::vector<GroupRecord>& groups, SettingsSnapshot& snap)
{
    RegistryRecords registry(s.store, s.locations);
    auto pub = registry.ReadPublicSystem();
    if (!pub)
        return std::unexpected(pub.error());
    snap.publicSystem = *pub;
    for (const UserRecord& user : users) {
        UserSnapshot u{user, {}, {}};
        auto system = registry.ReadSystem(user.Name);
        if (!system)
            return std::unexpected(system.error());
        u.system = *system;
        for (const PairListKind& kind : kUserPairLists) {
            auto values = s.store.GetAllValues(
                s.locations.SectionPath(kind.leaf, MeasureKind::Personal, user.Name));
            if (!values)
                return std::unexpected(values.error());
            if (*values)
                u.lists.emplace_back(kind, std::move(**values));
        }
        snap.users.push_back(std::move(u));
    }
    for (const GroupRecord& group : groups) {
        const std::string name = TrimSpaces(group.GroupName);
        auto system = registry.ReadUnitSystem(name, MeasureKind::Group);
        if (!system)
            return std::unexpected(system.error());
        snap.groups.push_back({name, *system});
    }
    const std::string publicSection = s.locations.SectionPath("System", MeasureKind::Public);
    auto publicValues = s.store.GetAllValues(publicSection);
    if (!publicValues)
        return std::unexpected(publicValues.error());
    if (*publicValues) {
        auto unit = registry.ReadUnitSystem(std::nullopt, MeasureKind::Public);
        if (!unit)
            return std::unexpected(unit.error());
        snap.publicUnit = *unit;
    }
    auto words = s.store.GetAllValues("PiyoWords");
    if (!words)
        return std::unexpected(words.error());
    snap.words = std::move(*words);
    return {};
}

// A record file as it is now, read in one go; a day being appended at this moment is left
// for the next backup rather than copied half.
Status CopyRecordFile(FileSystem& fs, const std::string& from, const std::string& to)
{
    auto bytes = ReadIfPresent(fs, from);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (bytes->empty())
        return {};
    bytes->resize(bytes->size() - bytes->size() % kDayRecordSize);
    return fs.ReplaceAll(to, *bytes);
}

Status CopyWholeFile(FileSystem& fs, const std::string& from, const std::string& to)
{
    auto bytes = ReadIfPresent(fs, from);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (bytes->empty())
        return {};
    return fs.ReplaceAll(to, *bytes);
}

Status WritePairList(FileSystem& fs, const std::string& path, const SettingValues& values)
{
    const PairListText list = EncodePairList(values);
    if (auto written = fs.ReplaceAll(path, list.bytes); !written)
        return written;
    if (list.complete)
        return {};
    return fs.ReplaceAll(path + std::string(kExactSuffix), EncodeExactPairs(values));
}

Status WriteSet(BackupServices& s, const std::string& stage, const std::string& usersBytes,
                const std::string& groupsBytes, const SettingsSnapshot& snap,
                const ClockMark& today, const std::optional<std::string>& runningUser)
{
    FileSystem& fs = s.fs;
    const Locations& loc = s.locations;
    const std::string& home = loc.ProgramFolder();

    PublicSystemRecord pub = snap.publicSystem;
    pub.Completed = true;
    if (auto w = WritePublicSystemIni(fs, pub, stage + "PublicSystem.ini"); !w)
        return w;
    if (!usersBytes.empty())
        if (auto w = fs.ReplaceAll(stage + "Users.sys", usersBytes); !w)
            return w;
    if (!groupsBytes.empty())
        if (auto w = fs.ReplaceAll(stage + "Group.sys", groupsBytes); !w)
            return w;
    if (auto w =
            CopyRecordFile(fs, loc.DataPath("Kalvo.KVD", MeasureKind::Public), stage + "Public.PC");
        !w)
        return w;

    s.ui.SetStageText("ユーザーバックアップ");
    for (const UserSnapshot& u : snap.users) {
        const std::string& name = u.user.Name;
        if (auto w = CopyRecordFile(fs, loc.DataPath("Kalvo.KVD", MeasureKind::Personal, name),
                                    stage + name + ".PL");
            !w)
            return w;
        SystemRecord system = u.system;
        if (runningUser && TrimSpaces(*runningUser) == TrimSpaces(name))
            system.Completed = true;
        if (auto w = WriteSystemIni(fs, home, system, stage + "System.ini", name); !w)
            return w;
        for (const auto& [kind, values] : u.lists)
            if (auto w = WritePairList(fs, stage + name + std::string(kind.extension), values); !w)
                return w;
    }

    s.ui.SetStageText("グループバックアップ");
    for (const GroupSnapshot& g : snap.groups) {
        if (auto w = CopyRecordFile(fs, loc.DataPath("Kalvo.KVD", MeasureKind::Group, g.name),
                                    stage + g.name + ".GP");
            !w)
            return w;
        if (auto w = CopyWholeFile(fs, loc.DataPath("Entry.sys", MeasureKind::Group, g.name),
                                   stage + g.name + ".GPE");
            !w)
            return w;
        if (auto w = WriteUnitSystemIni(fs, home, g.system, stage + "GroupSystem.ini", g.name); !w)
            return w;
    }
    if (snap.publicUnit)
        if (auto w =
                WriteUnitSystemIni(fs, home, *snap.publicUnit, stage + "GroupSystem.ini", "Public");
            !w)
            return w;

    s.ui.SetStageText("ピヨバックアップ");
    if (snap.words)
        if (auto w = WritePairList(fs, stage + "PiyoWords.sys", *snap.words); !w)
            return w;

    s.ui.SetStageText("インフォメーション・ファイル生成");
    auto info = ToCp932("\r\n" + std::string(kInfoSentence) + "\r\n");
    if (!info)
        return std::unexpected(info.error());
    return fs.ReplaceAll(stage + BackupDateText(today) + ".Info", *info);
}

} // namespace

std::string BackupDateText(const ClockMark& date)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d／%02d／%02d", date.Year, date.Month, date.Day);
    return text;
}

std::optional<std::string> BackupDate(FileSystem& fs, const std::string& programFolder)
{
    auto infos = fs.List(Folder(programFolder, kBackupFolder), "*.Info");
    if (!infos || infos->empty())
        return std::nullopt;
    // Characters, not bytes: a name of our own holds three three-byte "／".
    return std::string(SplitChars(infos->front(), 10).first);
}

std::string BackupInfoText(const std::optional<std::string>& date)
{
    if (!date)
        return "システムはバックアップされていません。";
    return "システムは" + *date + "にバックアップされています。";
}

void RecoverBackupSwap(FileSystem& fs, const std::string& programFolder)
{
    const std::string current = Folder(programFolder, kBackupFolder);
    const std::string aside = current + ".old";
    if (!fs.IsFolder(current) && fs.IsFolder(aside))
        (void)fs.Rename(aside, current);
    if (fs.IsFolder(aside))
        RemoveFolderTree(fs, aside);
    // A set still being staged, or one a kill stopped from taking BackUp/'s place, was never
    // trusted: without a marker it is not known to be whole.
    if (fs.IsFolder(current + ".new"))
        RemoveFolderTree(fs, current + ".new");
}

Status SystemBackup(BackupServices& s, const ClockMark& today,
                    const std::optional<std::string>& runningUser)
{
    FileSystem& fs = s.fs;
    const std::string& home = s.locations.ProgramFolder();
    const std::string current = Folder(home, kBackupFolder);
    const std::string stage = current + ".new";
    const std::string aside = current + ".old";

    s.ui.ShowProgress("fMaintenance", "システム　バックアップ", true);
    s.ui.BeginStage("システムバックアップ");
    auto finish = [&](Status result) {
        s.ui.EndStage();
        s.ui.CloseProgress();
        if (!result)
            RemoveFolderTree(fs, stage);
        return result;
    };

    RecoverBackupSwap(fs, home);
    (void)s.locations.MakeFolders(fs);
    // A staging folder left by an earlier failure is never built upon.
    RemoveFolderTree(fs, stage);
    if (auto made = fs.MakeFolder(stage); !made)
        return finish(made);

    auto usersBytes = ReadIfPresent(fs, home + "Users.sys");
    if (!usersBytes)
        return finish(std::unexpected(usersBytes.error()));
    auto groupsBytes = ReadIfPresent(fs, home + "Group.sys");
    if (!groupsBytes)
        return finish(std::unexpected(groupsBytes.error()));
    auto users = CheckedUsers(*usersBytes, "Users.sys");
    if (!users)
        return finish(std::unexpected(users.error()));
    auto groups = CheckedGroups(*groupsBytes, "Group.sys");
    if (!groups)
        return finish(std::unexpected(groups.error()));

    SettingsSnapshot snap;
    if (auto read =
            s.store.ReadConsistently([&] { return TakeSnapshot(s, *users, *groups, snap); });
        !read)
        return finish(read);
    if (auto written =
            WriteSet(s, stage + "/", *usersBytes, *groupsBytes, snap, today, runningUser);
        !written)
        return finish(written);

    s.ui.SetStageText("終了処理");
    // The old set goes aside only once the new one is whole, and is removed only once the new
    // one is in place; RecoverBackupSwap mends a kill in between.
    if (fs.IsFolder(current)) {
        if (auto moved = fs.Rename(current, aside); !moved)
            return finish(moved);
    }
    if (auto swapped = fs.Rename(stage, current); !swapped) {
        (void)fs.Rename(aside, current);
        return finish(swapped);
    }
    RemoveFolderTree(fs, aside);
    return finish({});
}

} // namespace kalvora
