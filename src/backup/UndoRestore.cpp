#include "backup/UndoRestore.h"

#include "backup/SystemRestore.h"
#include "backup/TreeSwap.h"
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

Status WriteSavedSettings(BackupServices& s, const Folders& f)
{
    auto saved = SqliteSettingsStore::Open(f.undo + "Registry.db", false);
    if (!saved)
        return std::unexpected(saved.error());
    auto rows = (*saved)->ReadEverything();
    if (!rows)
        return std::unexpected(rows.error());
    std::vector<SectionValues> sections;
    sections.reserve(rows->size());
    for (const auto& [section, values] : *rows)
        sections.push_back({section, values});
    return s.store.ReplaceEverything(sections);
}

// From the count in the marker to the end: the rest of the swap, the settings, then the
// replaced state becomes RestoreUndo/ and the marker goes.
Status Complete(BackupServices& s, const Folders& f, int done)
{
    FileSystem& fs = s.fs;
    if (done < kSwapSteps)
        if (auto swapped = SwapTrees(fs, f.home, f.undo, f.stage, f.marker, done); !swapped)
            return swapped;
    if (done < kSettingsStep) {
        if (auto written = WriteSavedSettings(s, f); !written)
            return written;
        if (auto marked = fs.ReplaceAll(f.marker, std::to_string(kSettingsStep)); !marked)
            return marked;
    }
    RemoveFolderTree(fs, f.home + std::string(kRestoreUndoFolder));
    if (auto moved =
            fs.Rename(f.home + std::string(kStage), f.home + std::string(kRestoreUndoFolder));
        !moved)
        return moved;
    return fs.Remove(f.undo + std::string(kMarker));
}

} // namespace

bool CanUndoRestore(FileSystem& fs, const std::string& programFolder)
{
    return fs.IsPlainFile(programFolder + std::string(kRestoreUndoFolder) + "/Registry.db");
}

Status UndoRestore(BackupServices& s)
{
    FileSystem& fs = s.fs;
    const Folders f(s.locations.ProgramFolder());
    if (auto finished = FinishInterruptedRestore(s); !finished)
        return finished;
    if (auto finished = FinishInterruptedUndo(s); !finished)
        return finished;
    if (!CanUndoRestore(fs, f.home))
        return Fail(ENOENT, "元に戻せる復元がありません (" + std::string(kRestoreUndoFolder) +
                                "/ がありません)。");
    // The saved settings must read before anything moves.
    {
        auto saved = SqliteSettingsStore::Open(f.undo + "Registry.db", false);
        if (!saved)
            return std::unexpected(saved.error());
        if (auto rows = (*saved)->ReadEverything(); !rows)
            return std::unexpected(rows.error());
    }

    s.ui.ShowProgress("fMaintenance", "システム　リストレーション", true);
    s.ui.BeginStage("ファイル構造生成");
    auto finish = [&](Status result) {
        s.ui.EndStage();
        s.ui.CloseProgress();
        return result;
    };
    RemoveFolderTree(fs, f.home + std::string(kStage));
    if (auto made = fs.MakeFolder(f.stage); !made) {
        RemoveFolderTree(fs, f.home + std::string(kStage));
        return finish(made);
    }
    // Daily copies made since the restore go back with the tree they were made in. Adding
    // them to RestoreUndo/ changes no state either way.
    Status prepared = CarryDailyCopies(fs, f.home, f.undo);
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
    if (auto completed = Complete(s, f, 0); !completed)
        return finish(Fail(completed.error().code,
                           "元に戻す処理を最後まで行えませんでした。もう一度実行すると続きから完了"
                           "します: " +
                               completed.error().description));
    return finish({});
}

Status FinishInterruptedUndo(BackupServices& s)
{
    FileSystem& fs = s.fs;
    const Folders f(s.locations.ProgramFolder());
    if (fs.IsPlainFile(f.marker)) {
        auto done = ReadStepCount(fs, f.marker);
        if (!done)
            return std::unexpected(done.error());
        return Complete(s, f, *done);
    }
    // Without its marker the staging folder never began to swap: the state stands.
    if (fs.IsFolder(f.home + std::string(kStage)))
        RemoveFolderTree(fs, f.home + std::string(kStage));
    // Killed after the last rename: only the marker is left to go.
    if (fs.IsPlainFile(f.undo + std::string(kMarker)))
        return fs.Remove(f.undo + std::string(kMarker));
    return {};
}

} // namespace kalvora
