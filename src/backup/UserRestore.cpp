#include "backup/UserRestore.h"

#include "backup/BackupNames.h"
#include "backup/PairList.h"
#include "platform/FileSystem.h"
#include "records/RecordMaintenance.h"
#include "runtime/Ui.h"
#include "storage/DayRecordCodec.h"
#include "storage/IniRecords.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "users/GroupAdmin.h"
#include "users/MoveIntent.h"
#include "users/UnitSums.h"

#include <algorithm>

namespace kalvora {
namespace {

Error Failed(const std::string& what, const std::string& detail)
{
    return Error{kCodeBadValue, what + ": " + detail};
}

// The files and totals a user restore writes are written one after the other, so before the
// first of them a record of the state before goes into UserRestore.new/: a copy of each old
// file, and what the restore writes. A kill before the totals are in puts the old files back
// at the next start; after them, the restore stands.
constexpr std::string_view kStage = "UserRestore.new";
constexpr std::string_view kIntentHeader = "Kalvora user restore 1";

struct RestoredFile {
    std::string target; // below the program folder
    bool oldPresent = false;
    std::uint64_t newDigest = 0;
};

struct RestoreIntent {
    std::vector<RestoredFile> files;
    std::vector<std::pair<std::string, SettingValues>> sections; // as the restore writes them
};

std::string OldCopyName(std::size_t index)
{
    return std::to_string(index) + ".old";
}

std::string NewValuesName(std::size_t index)
{
    return std::to_string(index) + ".u8";
}

bool FitsOnALine(const std::string& text)
{
    return text.find_first_of("\t\r\n") == std::string::npos;
}

Status WriteIntent(FileSystem& fs, const std::string& stage, const RestoreIntent& intent)
{
    std::string text = std::string(kIntentHeader) + "\n";
    for (const RestoredFile& file : intent.files)
        text += "file\t" + file.target + "\t" + (file.oldPresent ? "1" : "0") + "\t" +
                std::to_string(file.newDigest) + "\n";
    for (std::size_t i = 0; i < intent.sections.size(); ++i) {
        const auto& [section, values] = intent.sections[i];
        if (auto written = fs.ReplaceAll(stage + NewValuesName(i), EncodeExactPairs(values));
            !written)
            return written;
        text += "section\t" + section + "\n";
    }
    return fs.ReplaceAll(stage + "Intent", text);
}

Result<RestoreIntent> ReadIntent(FileSystem& fs, const std::string& stage)
{
    auto text = fs.ReadAll(stage + "Intent");
    if (!text)
        return std::unexpected(text.error());
    auto broken = [&] {
        return Fail(kCodeBadValue,
                    "ユーザーの復元の記録 (" + std::string(kStage) + "/Intent) が壊れています。");
    };
    RestoreIntent intent;
    std::size_t at = 0;
    bool header = true;
    while (at < text->size()) {
        const std::size_t end = text->find('\n', at);
        if (end == std::string::npos)
            return broken();
        const std::string line = text->substr(at, end - at);
        at = end + 1;
        if (header) {
            if (line != kIntentHeader)
                return broken();
            header = false;
            continue;
        }
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        if (fields[0] == "file" && fields.size() == 4) {
            // Only the record files a user restore writes, never a path that leaves the folder.
            const std::string& target = fields[1];
            if (target.find("..") != std::string::npos || target.starts_with("/") ||
                !target.ends_with("/Kalvo.KVD"))
                return broken();
            RestoredFile file{target, fields[2] == "1", 0};
            file.newDigest = std::strtoull(fields[3].c_str(), nullptr, 10);
            intent.files.push_back(std::move(file));
        } else if (fields[0] == "section" && fields.size() == 2) {
            auto bytes = fs.ReadAll(stage + NewValuesName(intent.sections.size()));
            if (!bytes)
                return std::unexpected(bytes.error());
            auto values = DecodeExactPairs(*bytes);
            if (!values)
                return broken();
            intent.sections.emplace_back(fields[1], std::move(*values));
        } else {
            return broken();
        }
    }
    if (header)
        return broken();
    return intent;
}

// True when every file and every total is as the restore writes them.
Result<bool> Finished(BackupServices& s, const RestoreIntent& intent)
{
    const std::string& home = s.locations.ProgramFolder();
    for (const RestoredFile& file : intent.files) {
        auto bytes = ReadIfPresent(s.fs, home + file.target);
        if (!bytes)
            return std::unexpected(bytes.error());
        if (RecordsDigest(*bytes) != file.newDigest)
            return false;
    }
    constexpr const char* kAbsent = "\x01";
    for (const auto& [section, values] : intent.sections)
        for (const auto& [key, value] : values) {
            auto stored = s.store.GetValue(section, key, kAbsent);
            if (!stored)
                return std::unexpected(stored.error());
            if (*stored != value)
                return false;
        }
    return true;
}

// The old files back in place; the totals were not written yet, so they are the old ones.
Status PutBack(BackupServices& s, const std::string& stage, const RestoreIntent& intent)
{
    FileSystem& fs = s.fs;
    const std::string& home = s.locations.ProgramFolder();
    for (std::size_t i = 0; i < intent.files.size(); ++i) {
        const std::string target = home + intent.files[i].target;
        if (intent.files[i].oldPresent) {
            // A copy already gone is back in place.
            if (fs.IsPlainFile(stage + OldCopyName(i)))
                if (auto moved = fs.Rename(stage + OldCopyName(i), target); !moved)
                    return moved;
        } else if (fs.IsPlainFile(target)) {
            if (auto removed = fs.Remove(target); !removed)
                return removed;
        }
    }
    return {};
}

Status DropStage(FileSystem& fs, const std::string& home)
{
    const std::string stage = home + std::string(kStage);
    if (fs.IsPlainFile(stage + "/Intent"))
        if (auto removed = fs.Remove(stage + "/Intent"); !removed)
            return removed;
    RemoveFolderTree(fs, stage);
    return {};
}

} // namespace

Status FinishInterruptedUserRestore(BackupServices& s)
{
    FileSystem& fs = s.fs;
    const std::string& home = s.locations.ProgramFolder();
    const std::string stage = home + std::string(kStage) + "/";
    if (!fs.IsFolder(home + std::string(kStage)))
        return {};
    // Without its record the restore never began to write: the old state stands.
    if (!fs.IsPlainFile(stage + "Intent"))
        return DropStage(fs, home);
    auto intent = ReadIntent(fs, stage);
    if (!intent)
        return std::unexpected(intent.error());
    auto finished = Finished(s, *intent);
    if (!finished)
        return std::unexpected(finished.error());
    if (!*finished)
        if (auto back = PutBack(s, stage, *intent); !back)
            return back;
    return DropStage(fs, home);
}

std::vector<std::string> DailyCopyDates(FileSystem& fs, const Locations& locations,
                                        const std::string& userName)
{
    const std::string folder =
        FolderOf(locations.DataPath("Kalvo.KVD", MeasureKind::Personal, userName));
    std::vector<std::string> dates;
    auto copies = fs.List(folder, "*.KV_");
    if (!copies)
        return dates;
    for (const std::string& name : *copies) {
        const std::string date = name.substr(0, name.size() - 4);
        // A copy without its system record would restore the totals as defaults.
        if (fs.IsPlainFile(folder + date + ".sy_"))
            dates.push_back(date);
    }
    std::sort(dates.begin(), dates.end());
    return dates;
}

Result<RestoredUser> UserRestore(BackupServices& s, const UserRecord& user, const std::string& date)
{
    FileSystem& fs = s.fs;
    const Locations& loc = s.locations;
    const std::string personalFile = loc.DataPath("Kalvo.KVD", MeasureKind::Personal, user.Name);
    const std::string base = FolderOf(personalFile) + date;

    s.ui.ShowProgress("fMaintenance", "ユーザー　リストレーション", true);
    s.ui.BeginStage("再起動準備");
    auto finish = [&](Result<RestoredUser> result) {
        s.ui.EndStage();
        s.ui.CloseProgress();
        return result;
    };
    // A restore cut off earlier is settled before anything is read.
    if (auto finished = FinishInterruptedUserRestore(s); !finished)
        return finish(std::unexpected(finished.error()));
    if (date.find('/') != std::string::npos || !fs.IsPlainFile(base + ".KV_") ||
        !fs.IsPlainFile(base + ".sy_"))
        return finish(std::unexpected(Failed("日ごとのコピーがありません", date)));

    auto copyBytes = fs.ReadAll(base + ".KV_");
    if (!copyBytes)
        return finish(std::unexpected(copyBytes.error()));
    if (auto whole = CheckRecordLength(*copyBytes, kDayRecordSize, date + ".KV_"); !whole)
        return finish(std::unexpected(whole.error()));
    std::vector<DayRecord> restored;
    for (std::size_t at = 0; at < copyBytes->size(); at += kDayRecordSize)
        restored.push_back(
            UnpackDayRecord(std::string_view(*copyBytes).substr(at, kDayRecordSize)));
    auto restoredSystem = ReadSystemIni(fs, loc.ProgramFolder(), base + ".sy_");
    if (!restoredSystem)
        return finish(std::unexpected(restoredSystem.error()));

    RegistryRecords registry(s.store, loc);
    const std::string systemSection = loc.SectionPath("System", MeasureKind::Personal, user.Name);
    RestoredUser done{*restoredSystem, {}};
    const SettingValues systemValues = RegistryRecords::SystemValues(*restoredSystem);
    std::vector<SectionValues> sections{{systemSection, systemValues}};

    const MeasureKind unitKind = KindOf(user.AccessMode);
    const bool inUnit = unitKind == MeasureKind::Public || unitKind == MeasureKind::Group;
    std::string unitFile, unitSection;
    SettingValues unitValues;
    std::vector<DayRecord> unitRecords;
    if (inUnit) {
        s.ui.BeginStage("グループから一時退団");
        const std::optional<std::string> group = unitKind == MeasureKind::Group
                                                     ? std::optional<std::string>(user.GroupName)
                                                     : std::nullopt;
        unitFile = loc.DataPath("Kalvo.KVD", unitKind, group);
        unitSection = loc.SectionPath("System", unitKind, group);
        auto current = LoadRecords(fs, personalFile);
        if (!current)
            return finish(std::unexpected(Failed("個人の記録を読めません", current.error())));
        auto unit = LoadRecords(fs, unitFile);
        if (!unit)
            return finish(std::unexpected(Failed("グループの記録を読めません", unit.error())));
        auto currentSystem = registry.ReadSystem(user.Name);
        if (!currentSystem)
            return finish(std::unexpected(currentSystem.error()));
        auto unitSystem = registry.ReadUnitSystem(group, unitKind);
        if (!unitSystem)
            return finish(std::unexpected(unitSystem.error()));
        s.ui.EndStage();
        s.ui.SetStageText("グループ記録をマージしています。暫くお待ちください.....");
        UnitChange left = LeftUnit(*unit, *unitSystem, *current, *currentSystem);
        UnitChange joined = JoinedUnit(left.records, left.totals, restored, *restoredSystem);
        done.held = std::move(left.held);
        done.held.insert(done.held.end(), joined.held.begin(), joined.held.end());
        unitRecords = std::move(joined.records);
        unitValues = RegistryRecords::UnitSystemValues(joined.totals);
        sections.push_back({unitSection, unitValues});
    }

    s.ui.SetStageText("ファイル、レジストリを変更中");
    const std::string& home = loc.ProgramFolder();
    const std::string stage = home + std::string(kStage) + "/";
    for (const std::string* path : {&personalFile, static_cast<const std::string*>(&unitFile)})
        if (!path->empty() && !path->starts_with(home))
            return finish(std::unexpected(Failed("プログラムフォルダの外です", *path)));
    RestoreIntent intent;
    auto addFile = [&](const std::string& path, const std::vector<DayRecord>& records) {
        intent.files.push_back(
            {path.substr(home.size()), fs.IsPlainFile(path), RecordsDigest(records)});
    };
    if (inUnit)
        addFile(unitFile, unitRecords);
    addFile(personalFile, restored);
    for (const SectionValues& part : sections)
        intent.sections.emplace_back(part.section, part.values);
    for (const RestoredFile& file : intent.files)
        if (!FitsOnALine(file.target))
            return finish(std::unexpected(Failed("復元できない名前です", file.target)));
    for (const auto& [section, values] : intent.sections)
        if (!FitsOnALine(section))
            return finish(std::unexpected(Failed("復元できない名前です", section)));

    auto prepare = [&]() -> Status {
        if (auto made = fs.MakeFolder(stage); !made)
            return made;
        for (std::size_t i = 0; i < intent.files.size(); ++i) {
            if (!intent.files[i].oldPresent)
                continue;
            auto bytes = fs.ReadAll(home + intent.files[i].target);
            if (!bytes)
                return std::unexpected(bytes.error());
            if (auto kept = fs.ReplaceAll(stage + OldCopyName(i), *bytes); !kept)
                return kept;
        }
        return WriteIntent(fs, stage, intent);
    };
    if (auto prepared = prepare(); !prepared) {
        (void)DropStage(fs, home);
        return finish(std::unexpected(prepared.error()));
    }
    // From here a failure puts the old files back; if even that fails, the next start does.
    auto write = [&]() -> Result<void> {
        if (inUnit)
            if (auto stored = StoreRecords(fs, unitFile, unitRecords); !stored)
                return std::unexpected(Failed("グループの記録を書き込めません", stored.error()));
        if (auto stored = StoreRecords(fs, personalFile, restored); !stored)
            return std::unexpected(Failed("個人の記録を書き込めません", stored.error()));
        if (auto saved = s.store.SaveSections(sections); !saved)
            return std::unexpected(saved.error());
        return {};
    };
    if (auto written = write(); !written) {
        if (auto back = PutBack(s, stage, intent); !back)
            return finish(std::unexpected(Error{
                written.error().code,
                written.error().description +
                    "\r\n元の記録は次の起動時に元に戻されます: " + back.error().description}));
        (void)DropStage(fs, home);
        return finish(std::unexpected(written.error()));
    }
    (void)DropStage(fs, home);
    return finish(std::move(done));
}

} // namespace kalvora
