#include "backup/UndoRestore.h"

#include "backup/SystemRestore.h"
#include "backup/TreeSwap.h"
#include "backup/UndoCopy.h"
#include "platform/FileSystem.h"
#include "runtime/Ui.h"
#include "storage/Locations.h"
#include "storage/SqliteSettingsStore.h"
#include "users/GroupAdmin.h"

namespace kalvora {
namespace {

constexpr std::string_view kStage = "Undo.new";
constexpr std::string_view kMarker = "UndoSwap";
// After the swap of the tree, the settings; the count then says they are written.
constexpr int kSettingsStep = kSwapSteps + 1;

struct Folders {
    explicit Folders(const std::string& programFolder)
        : home(programFolder), stage(home + std::string(kStage) + "/"),
          undo(home + std::string(kRestoreUndoFolder) + "/"), marker(stage + std::string(kMarker))
    {
    }
    std::string home, stage, undo, marker;
};

using SavedRows = std::vector<std::pair<std::string, SettingValues>>;

// The settings the undo puts back; only read, so the copy is opened read-only.
Result<SavedRows> ReadSavedSettings(const Folders& f)
{
    auto saved = SqliteSettingsStore::OpenReadOnly(f.undo + "Registry.db");
    if (!saved)
        return std::unexpected(saved.error());
    return (*saved)->ReadEverything();
}

Status WriteSavedSettings(BackupServices& s, const SavedRows& rows)
{
    std::vector<SectionValues> sections;
    sections.reserve(rows.size());
    for (const auto& [section, values] : rows)
        sections.push_back({section, values});
    return s.store.ReplaceEverything(sections);
}

// From the count in the marker to the end: the rest of the swap, the settings, the daily copies
// made since the restore, then the replaced state, marked whole, becomes RestoreUndo/ and the
// marker goes.
// `read` is the saved settings when they were read already.
Status Complete(BackupServices& s, const Folders& f, int done, const SavedRows* read = nullptr)
{
    FileSystem& fs = s.fs;
    if (done < kSwapSteps)
        if (auto swapped = SwapTrees(fs, f.home, f.undo, f.stage, f.marker, done); !swapped)
            return swapped;
    if (done < kSettingsStep) {
        Result<SavedRows> again;
        if (read == nullptr) {
            again = ReadSavedSettings(f);
            if (!again)
                return std::unexpected(again.error());
            read = &*again;
        }
        if (auto written = WriteSavedSettings(s, *read); !written)
            return written;
        if (auto marked = fs.ReplaceAll(f.marker, std::to_string(kSettingsStep)); !marked)
            return marked;
    }
    // Daily copies made since the restore stay with the tree in use. Copying them again after
    // a kill only finds them there.
    if (auto carried = CarryDailyCopies(fs, f.stage, f.home); !carried)
        return carried;
    if (auto marked = MarkUndoCopy(fs, f.stage); !marked)
        return marked;
    DropUndoCopy(fs, f.undo);
    if (auto moved =
            fs.Rename(f.home + std::string(kStage), f.home + std::string(kRestoreUndoFolder));
        !moved)
        return moved;
    return fs.Remove(f.undo + std::string(kMarker));
}

} // namespace

bool CanUndoRestore(FileSystem& fs, const std::string& programFolder)
{
    return CheckUndoCopy(fs, programFolder + std::string(kRestoreUndoFolder) + "/").has_value();
}

Result<RestoreRun> UndoRestore(BackupServices& s)
{
    FileSystem& fs = s.fs;
    const Folders f(s.locations.ProgramFolder());
    // An operation cut off earlier is completed, and that is all: undoing on top of a completed
    // undo would go forward again.
    if (auto earlier = CompleteEarlierRun(s); !earlier)
        return std::unexpected(earlier.error());
    else if (*earlier)
        return **earlier;
    if (!fs.IsFolder(f.home + std::string(kRestoreUndoFolder)))
        return Fail(ENOENT, "元に戻せる復元がありません (" + std::string(kRestoreUndoFolder) +
                                "/ がありません)。");
    if (auto whole = CheckUndoCopy(fs, f.undo); !whole)
        return std::unexpected(whole.error());
    // The saved settings must read before anything moves; read once, they are what is written.
    auto saved = ReadSavedSettings(f);
    if (!saved)
        return std::unexpected(saved.error());

    s.ui.ShowProgress("fMaintenance", "システム　リストレーション", true);
    s.ui.BeginStage("ファイル構造生成");
    auto finish = [&](Status result) -> Result<RestoreRun> {
        s.ui.EndStage();
        s.ui.CloseProgress();
        if (!result)
            return std::unexpected(result.error());
        return RestoreRun::Done;
    };
    RemoveFolderTree(fs, f.home + std::string(kStage));
    Status prepared = fs.MakeFolder(f.stage);
    if (prepared)
        prepared = s.store.SaveCopy(f.stage + "Registry.db");
    // From the marker on the undo only goes forward.
    if (prepared)
        prepared = fs.ReplaceAll(f.marker, "0");
    if (!prepared) {
        RemoveFolderTree(fs, f.home + std::string(kStage));
        return finish(prepared);
    }
    s.ui.SetStageText("システムリストア中");
    if (auto completed = Complete(s, f, 0, &*saved); !completed)
        return finish(Fail(completed.error().code, "元に戻す処理を最後まで行えませんでした: " +
                                                       completed.error().description + "。" +
                                                       std::string(kSettleAdvice)));
    return finish({});
}

Result<bool> FinishInterruptedUndo(BackupServices& s)
{
    FileSystem& fs = s.fs;
    const Folders f(s.locations.ProgramFolder());
    if (fs.IsPlainFile(f.marker)) {
        auto done = ReadStepCount(fs, f.marker);
        if (!done)
            return std::unexpected(done.error());
        if (auto completed = Complete(s, f, *done); !completed)
            return std::unexpected(completed.error());
        return true;
    }
    // Without its marker the staging folder never began to swap: the state stands.
    if (fs.IsFolder(f.home + std::string(kStage)))
        RemoveFolderTree(fs, f.home + std::string(kStage));
    // Killed after the last rename: only the marker is left to go.
    if (fs.IsPlainFile(f.undo + std::string(kMarker)))
        if (auto removed = fs.Remove(f.undo + std::string(kMarker)); !removed)
            return std::unexpected(removed.error());
    return false;
}

} // namespace kalvora
