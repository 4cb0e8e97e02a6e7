#include "backup/SystemRestore.h"

#include "backup/BackupNames.h"
#include "backup/PairList.h"
#include "backup/TreeSwap.h"
#include "base/AsciiText.h"
#include "platform/FileSystem.h"
#include "runtime/Ui.h"
#include "storage/DayRecord.h"
#include "storage/IniFile.h"
#include "storage/IniRecords.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/UserRecordCodec.h"
#include "users/GroupAdmin.h"

namespace kalvora {
namespace {

constexpr std::string_view kSwapMarker = "Swap";

// The staging folder and the marker in it that counts the swap's steps.
std::string StageFolder(const std::string& home)
{
    return home + "Restore.new/";
}
std::string SwapMarker(const std::string& home)
{
    return StageFolder(home) + std::string(kSwapMarker);
}

Error Refused(const std::string& file, const Error& cause)
{
    return Error{cause.code, "バックアップの " + file + " を使えません: " + cause.description};
}

// A record file of the set: absent is fine, a torn one is not.
Status CheckFile(FileSystem& fs, const std::string& folder, const std::string& name,
                 std::size_t recordLength, CheckedBackup& set, const std::string& target)
{
    auto size = fs.FileSize(folder + name);
    if (!size)
        return std::unexpected(Refused(name, size.error()));
    if (!*size)
        return {};
    if (**size % recordLength != 0)
        return Fail(kCodeBadValue, "バックアップの " + name + " の長さ " + std::to_string(**size) +
                                       " は " + std::to_string(recordLength) +
                                       " バイトのレコードの倍数ではありません");
    set.files.emplace_back(name, target);
    return {};
}

// The exact companion when there is one, else the list itself; nullopt when neither exists.
Result<std::optional<SettingValues>> ReadPairs(FileSystem& fs, const std::string& folder,
                                               const std::string& name)
{
    const std::string exact = name + std::string(kExactSuffix);
    auto exactBytes = ReadIfPresent(fs, folder + exact);
    if (!exactBytes)
        return std::unexpected(Refused(exact, exactBytes.error()));
    if (!exactBytes->empty()) {
        auto values = DecodeExactPairs(*exactBytes);
        if (!values)
            return std::unexpected(Refused(exact, values.error()));
        return std::optional<SettingValues>(std::move(*values));
    }
    auto bytes = ReadIfPresent(fs, folder + name);
    if (!bytes)
        return std::unexpected(Refused(name, bytes.error()));
    if (bytes->empty())
        return std::optional<SettingValues>();
    auto values = DecodePairList(*bytes);
    if (!values)
        return std::unexpected(Refused(name, values.error()));
    return std::optional<SettingValues>(std::move(*values));
}

void AddPairs(CheckedBackup& set, std::string section, std::optional<SettingValues> values)
{
    if (values && !values->empty())
        set.sections.emplace_back(std::move(section), std::move(*values));
}

Status Stage(FileSystem& fs, const std::string& backup, const std::string& stage,
             const CheckedBackup& set)
{
    for (const auto& [from, to] : set.files) {
        // Each folder of the target below the staging folder, made as needed.
        for (std::size_t slash = to.find('/'); slash != std::string::npos;
             slash = to.find('/', slash + 1)) {
            const std::string folder = stage + to.substr(0, slash);
            if (!fs.IsFolder(folder))
                if (auto made = fs.MakeFolder(folder); !made)
                    return made;
        }
        if (auto copied = fs.Copy(backup + from, stage + to); !copied)
            return copied;
    }
    for (const char* folder : {"Personal", "Public", "Group"})
        if (!fs.IsFolder(stage + folder))
            if (auto made = fs.MakeFolder(stage + folder); !made)
                return made;
    return {};
}

// Every item goes aside into RestoreUndo/, then its new form comes in.
Status Swap(FileSystem& fs, const std::string& home, int done)
{
    return SwapTrees(fs, home, StageFolder(home), home + std::string(kRestoreUndoFolder) + "/",
                     SwapMarker(home), done);
}

Status WriteSettings(BackupServices& s, const CheckedBackup& set)
{
    std::vector<SectionValues> sections;
    sections.reserve(set.sections.size());
    for (const auto& [section, values] : set.sections)
        sections.push_back({section, values});
    return s.store.ReplaceEverything(sections);
}

} // namespace

Result<CheckedBackup> CheckBackup(BackupServices& s)
{
    FileSystem& fs = s.fs;
    const Locations& loc = s.locations;
    const std::string& home = loc.ProgramFolder();
    const std::string backup = home + std::string(kBackupFolder) + "/";
    CheckedBackup set;

    RecoverBackupSwap(fs, home);
    auto date = BackupDate(fs, home);
    if (!date || !fs.IsPlainFile(backup + "PublicSystem.ini"))
        return Fail(ENOENT, "システムはバックアップされていません。復元できません。");
    set.date = *date;

    RegistryRecords registry(s.store, loc);
    auto pub = ReadPublicSystemIni(fs, home, backup + "PublicSystem.ini");
    if (!pub)
        return std::unexpected(Refused("PublicSystem.ini", pub.error()));
    pub->Completed = true;
    set.sections.emplace_back(RegistryRecords::kPublicSystemSection,
                              registry.PublicSystemValues(*pub));

    auto usersBytes = ReadIfPresent(fs, backup + "Users.sys");
    if (!usersBytes)
        return std::unexpected(Refused("Users.sys", usersBytes.error()));
    auto users = CheckedUsers(*usersBytes, "Users.sys");
    if (!users)
        return std::unexpected(users.error());
    auto groupsBytes = ReadIfPresent(fs, backup + "Group.sys");
    if (!groupsBytes)
        return std::unexpected(Refused("Group.sys", groupsBytes.error()));
    auto groups = CheckedGroups(*groupsBytes, "Group.sys");
    if (!groups)
        return std::unexpected(groups.error());
    if (!usersBytes->empty())
        set.files.emplace_back("Users.sys", "Users.sys");
    if (!groupsBytes->empty())
        set.files.emplace_back("Group.sys", "Group.sys");

    for (const UserRecord& user : *users) {
        const std::string& n = user.Name;
        if (auto c = CheckFile(fs, backup, n + ".PL", kDayRecordSize, set,
                               "Personal/" + n + "/Kalvo.KVD");
            !c)
            return std::unexpected(c.error());
        auto system = ReadSystemIni(fs, home, backup + "System.ini", n);
        if (!system)
            return std::unexpected(Refused("System.ini", system.error()));
        set.sections.emplace_back(loc.SectionPath("System", MeasureKind::Personal, n),
                                  RegistryRecords::SystemValues(*system));
        for (const PairListKind& kind : kUserPairLists) {
            auto pairs = ReadPairs(fs, backup, n + std::string(kind.extension));
            if (!pairs)
                return std::unexpected(pairs.error());
            AddPairs(set, loc.SectionPath(kind.leaf, MeasureKind::Personal, n), std::move(*pairs));
        }
    }
    for (const GroupRecord& group : *groups) {
        const std::string g = TrimSpaces(group.GroupName);
        if (auto c =
                CheckFile(fs, backup, g + ".GP", kDayRecordSize, set, "Group/" + g + "/Kalvo.KVD");
            !c)
            return std::unexpected(c.error());
        if (auto c = CheckFile(fs, backup, g + ".GPE", kEntryRecordLength, set,
                               "Group/" + g + "/Entry.sys");
            !c)
            return std::unexpected(c.error());
        auto system = ReadUnitSystemIni(fs, home, backup + "GroupSystem.ini", g);
        if (!system)
            return std::unexpected(Refused("GroupSystem.ini", system.error()));
        set.sections.emplace_back(loc.SectionPath("System", MeasureKind::Group, g),
                                  RegistryRecords::UnitSystemValues(*system));
    }
    if (auto c = CheckFile(fs, backup, "Public.PC", kDayRecordSize, set, "Public/Kalvo.KVD"); !c)
        return std::unexpected(c.error());
    // The public totals come back when the backup holds them, with or without a record file.
    auto publicTime = ReadIniText(fs, backup + "GroupSystem.ini", "Public", "Time", "\x01");
    if (!publicTime)
        return std::unexpected(Refused("GroupSystem.ini", publicTime.error()));
    if (*publicTime != "\x01") {
        auto unit = ReadUnitSystemIni(fs, home, backup + "GroupSystem.ini", "Public");
        if (!unit)
            return std::unexpected(Refused("GroupSystem.ini", unit.error()));
        set.sections.emplace_back(loc.SectionPath("System", MeasureKind::Public),
                                  RegistryRecords::UnitSystemValues(*unit));
    }
    auto words = ReadPairs(fs, backup, "PiyoWords.sys");
    if (!words)
        return std::unexpected(words.error());
    AddPairs(set, "PiyoWords", std::move(*words));
    return set;
}

Status SystemRestore(BackupServices& s)
{
    FileSystem& fs = s.fs;
    const std::string& home = s.locations.ProgramFolder();
    const std::string backup = home + std::string(kBackupFolder) + "/";
    const std::string stage = StageFolder(home);
    const std::string undo = home + std::string(kRestoreUndoFolder) + "/";

    if (auto finished = FinishInterruptedRestore(s); !finished)
        return finished;
    auto set = CheckBackup(s);
    if (!set)
        return std::unexpected(set.error());

    s.ui.ShowProgress("fMaintenance", "システム　リストレーション", true);
    s.ui.BeginStage("ファイル構造生成");
    auto finish = [&](Status result) {
        s.ui.EndStage();
        s.ui.CloseProgress();
        RemoveFolderTree(fs, home + "Restore.new");
        return result;
    };
    RemoveFolderTree(fs, home + "Restore.new");
    if (auto made = fs.MakeFolder(stage); !made)
        return finish(made);
    s.ui.SetStageText("システムリストア中");
    if (auto staged = Stage(fs, backup, stage, *set); !staged)
        return finish(staged);
    if (auto carried = CarryDailyCopies(fs, home, stage); !carried)
        return finish(carried);

    // One way back: the state this restore replaces. An older one goes now.
    RemoveFolderTree(fs, home + std::string(kRestoreUndoFolder));
    if (auto made = fs.MakeFolder(undo); !made)
        return finish(made);
    if (auto copied = s.store.SaveCopy(undo + "Registry.db"); !copied)
        return finish(copied);

    // From here on the restore only goes forward: the marker says how far the swap got, so
    // a kill leaves the old state (no marker) or one that FinishInterruptedRestore completes.
    if (auto marked = fs.ReplaceAll(SwapMarker(home), "0"); !marked)
        return finish(marked);
    s.ui.SetStageText("ユーザーリストア中");
    auto swapped = Swap(fs, home, 0);
    if (swapped)
        swapped = WriteSettings(s, *set);
    s.ui.EndStage();
    s.ui.CloseProgress();
    if (!swapped)
        return Fail(swapped.error().code,
                    "復元を最後まで行えませんでした。もう一度復元すると続きから完了します: " +
                        swapped.error().description);
    RemoveFolderTree(fs, home + "Restore.new");
    return {};
}

bool RestoreUnfinished(BackupServices& s)
{
    return s.fs.IsPlainFile(SwapMarker(s.locations.ProgramFolder()));
}

Status FinishInterruptedRestore(BackupServices& s)
{
    FileSystem& fs = s.fs;
    const std::string& home = s.locations.ProgramFolder();
    const std::string marker = SwapMarker(home);
    if (!RestoreUnfinished(s)) {
        // A staging folder without its marker never began to swap: the old state stands.
        if (fs.IsFolder(home + "Restore.new"))
            RemoveFolderTree(fs, home + "Restore.new");
        return {};
    }
    auto done = ReadStepCount(fs, marker);
    if (!done)
        return std::unexpected(done.error());
    auto set = CheckBackup(s);
    if (!set)
        return std::unexpected(set.error());
    if (auto swapped = Swap(fs, home, *done); !swapped)
        return swapped;
    if (auto written = WriteSettings(s, *set); !written)
        return written;
    RemoveFolderTree(fs, home + "Restore.new");
    return {};
}

} // namespace kalvora
