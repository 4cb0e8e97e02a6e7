#include "backup/SystemRestore.h"

#include "backup/BackupNames.h"
#include "backup/PairList.h"
#include "backup/TreeSwap.h"
#include "backup/UndoCopy.h"
#include "backup/UndoRestore.h"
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

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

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
// The undo copy being built, before the swap marker lets it replace RestoreUndo/.
std::string UndoStage(const std::string& home)
{
    return home + std::string(kRestoreUndoFolder) + ".new";
}

Error Refused(const std::string& file, const Error& cause)
{
    return Error{cause.code, "バックアップの " + file + " を使えません: " + cause.description};
}

// A record file of the set: absent is fine, a torn one or a folder is not.
Status CheckFile(FileSystem& fs, const std::string& folder, const std::string& name,
                 std::size_t recordLength, CheckedBackup& set, const std::string& target)
{
    if (fs.IsFolder(folder + name))
        return Fail(kCodeBadValue, "バックアップの " + name + " はファイルではなくフォルダです");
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

// A user with measured time has day records: a set without them would drop them silently.
Status CheckUserRecords(FileSystem& fs, const std::string& folder, const std::string& name,
                        const SystemRecord& system)
{
    if (system.Time <= 0)
        return {};
    auto size = fs.FileSize(folder + name + ".PL");
    if (!size)
        return std::unexpected(Refused(name + ".PL", size.error()));
    if (*size && **size > 0)
        return {};
    return Fail(*size ? kCodeBadValue : ENOENT,
                "バックアップの " + name + ".PL が" + std::string(*size ? "空です" : "ありません") +
                    " (ユーザー「" + name + "」の " + std::to_string(system.Time) +
                    " 秒の記録が戻せません)");
}

// An INI file of the set that holds one section per user or group. Read with its defaults, a
// missing file or section would reset every total and option without a word.
Result<IniDocument> LoadUnitsIni(FileSystem& fs, const std::string& folder, const std::string& name)
{
    if (!fs.IsPlainFile(folder + name))
        return Fail(ENOENT, "バックアップの " + name + " がありません");
    auto doc = IniDocument::Load(fs, folder + name);
    if (!doc)
        return std::unexpected(Refused(name, doc.error()));
    return doc;
}

Status CheckSection(const IniDocument& doc, const std::string& file, const std::string& section,
                    std::string_view whose)
{
    auto has = doc.HasSection(section);
    if (!has)
        return std::unexpected(Refused(file, has.error()));
    if (!*has)
        return Fail(kCodeBadValue, "バックアップの " + file + " に" + std::string(whose) + "「" +
                                       section + "」の記録がありません");
    return {};
}

// The exact value of a number the INI reader takes as an integer (2.5 stays 2.5).
std::optional<float> ExactNumber(const IniDocument& doc, const std::string& section,
                                 std::string_view key)
{
    auto text = doc.ReadText(section, key, "");
    if (!text || text->empty())
        return std::nullopt;
    double value = 0;
    const char* last = text->data() + text->size();
    auto [end, ec] = std::from_chars(text->data(), last, value);
    if (ec != std::errc{} || end != last || !std::isfinite(value) ||
        std::fabs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(value);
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
    // The fleet connection belongs to this computer, not to the history restored: it stays,
    // so the next push mirrors the restored records.
    const std::string fleetSection = "Fleet";
    auto fleet = s.store.GetAllValues(fleetSection);
    if (!fleet)
        return std::unexpected(fleet.error());
    if (*fleet && !(*fleet)->empty())
        sections.push_back({fleetSection, **fleet});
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
    // The set comes back into this folder: it is not a move from the one it was taken in.
    pub->Path = home;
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

    std::optional<IniDocument> systemIni, groupIni;
    if (!users->empty()) {
        auto doc = LoadUnitsIni(fs, backup, "System.ini");
        if (!doc)
            return std::unexpected(doc.error());
        systemIni = std::move(*doc);
    }
    if (!groups->empty()) {
        auto doc = LoadUnitsIni(fs, backup, "GroupSystem.ini");
        if (!doc)
            return std::unexpected(doc.error());
        groupIni = std::move(*doc);
    }
    for (const UserRecord& user : *users) {
        const std::string& n = user.Name;
        if (auto c = CheckSection(*systemIni, "System.ini", n, "ユーザー"); !c)
            return std::unexpected(c.error());
        auto system = ReadSystemIni(fs, home, backup + "System.ini", n);
        if (!system)
            return std::unexpected(Refused("System.ini", system.error()));
        if (auto exact = ExactNumber(*systemIni, n, "CloseMSGTime"))
            system->CloseMSGTime = *exact;
        if (auto c = CheckFile(fs, backup, n + ".PL", kDayRecordSize, set,
                               "Personal/" + n + "/Kalvo.KVD");
            !c)
            return std::unexpected(c.error());
        if (auto c = CheckUserRecords(fs, backup, n, *system); !c)
            return std::unexpected(c.error());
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
        if (auto c = CheckSection(*groupIni, "GroupSystem.ini", g, "グループ"); !c)
            return std::unexpected(c.error());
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

namespace {

// From the swap marker on the restore only goes forward: the new undo copy takes the old one's
// place, the trees swap, the settings are written, and only then is the undo copy marked whole.
Status Complete(BackupServices& s, const CheckedBackup& set, int done)
{
    FileSystem& fs = s.fs;
    const std::string& home = s.locations.ProgramFolder();
    const std::string undo = home + std::string(kRestoreUndoFolder);
    if (done == 0 && fs.IsFolder(UndoStage(home))) {
        DropUndoCopy(fs, undo);
        if (auto moved = fs.Rename(UndoStage(home), undo); !moved)
            return moved;
    }
    if (auto swapped = Swap(fs, home, done); !swapped)
        return swapped;
    if (auto written = WriteSettings(s, set); !written)
        return written;
    if (auto marked = MarkUndoCopy(fs, undo + "/"); !marked)
        return marked;
    RemoveFolderTree(fs, home + "Restore.new");
    return {};
}

} // namespace

Result<RestoreRun> SystemRestore(BackupServices& s)
{
    FileSystem& fs = s.fs;
    const std::string& home = s.locations.ProgramFolder();
    const std::string backup = home + std::string(kBackupFolder) + "/";
    const std::string stage = StageFolder(home);

    // One cut off earlier is completed, and that is all: a second restore on top of it would
    // replace the undo copy with the state that restore had just made.
    if (auto earlier = CompleteEarlierRun(s); !earlier)
        return std::unexpected(earlier.error());
    else if (*earlier)
        return **earlier;
    auto set = CheckBackup(s);
    if (!set)
        return std::unexpected(set.error());

    s.ui.ShowProgress("fMaintenance", "システム　リストレーション", true);
    s.ui.BeginStage("ファイル構造生成");
    auto finish = [&](Status result) -> Result<RestoreRun> {
        s.ui.EndStage();
        s.ui.CloseProgress();
        RemoveFolderTree(fs, home + "Restore.new");
        RemoveFolderTree(fs, UndoStage(home));
        if (!result)
            return std::unexpected(result.error());
        return RestoreRun::Done;
    };
    RemoveFolderTree(fs, home + "Restore.new");
    RemoveFolderTree(fs, UndoStage(home));
    if (auto made = fs.MakeFolder(stage); !made)
        return finish(made);
    s.ui.SetStageText("システムリストア中");
    if (auto staged = Stage(fs, backup, stage, *set); !staged)
        return finish(staged);
    if (auto carried = CarryDailyCopies(fs, home, stage); !carried)
        return finish(carried);

    // The way back is built beside the one it replaces; the old one stays until the swap
    // marker exists.
    if (auto made = fs.MakeFolder(UndoStage(home)); !made)
        return finish(made);
    if (auto copied = s.store.SaveCopy(UndoStage(home) + "/Registry.db"); !copied)
        return finish(copied);

    // The marker says how far the swap got, so a kill leaves the old state (no marker) or one
    // that FinishInterruptedRestore completes.
    if (auto marked = fs.ReplaceAll(SwapMarker(home), "0"); !marked)
        return finish(marked);
    s.ui.SetStageText("ユーザーリストア中");
    auto completed = Complete(s, *set, 0);
    s.ui.EndStage();
    s.ui.CloseProgress();
    if (!completed)
        return Fail(completed.error().code,
                    "復元を最後まで行えませんでした: " + completed.error().description + "。" +
                        std::string(kSettleAdvice));
    return RestoreRun::Done;
}

Result<std::optional<RestoreRun>> CompleteEarlierRun(BackupServices& s)
{
    auto restored = FinishInterruptedRestore(s);
    if (!restored)
        return std::unexpected(restored.error());
    if (*restored)
        return RestoreRun::CompletedEarlierRestore;
    auto undone = FinishInterruptedUndo(s);
    if (!undone)
        return std::unexpected(undone.error());
    if (*undone)
        return RestoreRun::CompletedEarlierUndo;
    return std::nullopt;
}

bool RestoreUnfinished(BackupServices& s)
{
    return s.fs.IsPlainFile(SwapMarker(s.locations.ProgramFolder()));
}

Result<bool> FinishInterruptedRestore(BackupServices& s)
{
    FileSystem& fs = s.fs;
    const std::string& home = s.locations.ProgramFolder();
    const std::string marker = SwapMarker(home);
    if (!RestoreUnfinished(s)) {
        // Without the marker nothing was swapped: the old state and its undo copy stand.
        if (fs.IsFolder(home + "Restore.new"))
            RemoveFolderTree(fs, home + "Restore.new");
        if (fs.IsFolder(UndoStage(home)))
            RemoveFolderTree(fs, UndoStage(home));
        return false;
    }
    auto done = ReadStepCount(fs, marker);
    if (!done)
        return std::unexpected(done.error());
    auto set = CheckBackup(s);
    if (!set)
        return std::unexpected(set.error());
    if (auto completed = Complete(s, *set, *done); !completed)
        return std::unexpected(completed.error());
    return true;
}

} // namespace kalvora
