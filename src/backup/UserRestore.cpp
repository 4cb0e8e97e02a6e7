#include "backup/UserRestore.h"

#include "backup/BackupNames.h"
#include "platform/FileSystem.h"
#include "records/RecordMaintenance.h"
#include "runtime/Ui.h"
#include "storage/DayRecordCodec.h"
#include "storage/IniRecords.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "users/UnitSums.h"

#include <algorithm>

namespace kalvora {
namespace {

Error Failed(const std::string& what, const std::string& detail)
{
    return Error{kCodeBadValue, what + ": " + detail};
}

} // namespace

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
    std::vector<DayRecord> unitRecords, unitBefore;
    std::optional<std::vector<DayRecord>> personalBefore;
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
        unitBefore = std::move(*unit);
        personalBefore = std::move(*current);
        unitValues = RegistryRecords::UnitSystemValues(joined.totals);
        sections.push_back({unitSection, unitValues});
    }

    s.ui.SetStageText("ファイル、レジストリを変更中");
    if (!personalBefore) {
        auto current = LoadRecords(fs, personalFile);
        if (!current)
            return finish(std::unexpected(Failed("個人の記録を読めません", current.error())));
        personalBefore = std::move(*current);
    }
    // A failure after the first file puts back what was already replaced, so the files never
    // disagree with each other or with the totals.
    auto undo = [&](bool personal) {
        if (personal)
            (void)StoreRecords(fs, personalFile, *personalBefore);
        if (inUnit)
            (void)StoreRecords(fs, unitFile, unitBefore);
    };
    if (inUnit) {
        if (auto stored = StoreRecords(fs, unitFile, unitRecords); !stored)
            return finish(
                std::unexpected(Failed("グループの記録を書き込めません", stored.error())));
    }
    if (auto stored = StoreRecords(fs, personalFile, restored); !stored) {
        undo(false);
        return finish(std::unexpected(Failed("個人の記録を書き込めません", stored.error())));
    }
    if (auto saved = s.store.SaveSections(sections); !saved) {
        undo(true);
        return finish(std::unexpected(saved.error()));
    }
    return finish(std::move(done));
}

} // namespace kalvora
