#include "backup/UndoRestore.h"
#include "backup/BackupWorld.h"
#include "backup/SystemRestore.h"
#include "platform/FileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/FaultySettingsStore.h"
#include "support/Files.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace kalvora::test {
namespace {

const ClockMark kDay20{2026, 12, 20, 9, 0, 0};
const std::string kStaleMove = "Kalvora move 1\nstale\n";

// Every file below a folder with its bytes, but SQLite's own side files of a store it read.
std::map<std::string, std::string> ReadTree(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (const std::string name = entry.path().filename().string();
            entry.is_regular_file() && !name.ends_with("-wal") && !name.ends_with("-shm"))
            files[std::filesystem::relative(entry.path(), folder).string()] =
                ReadBytes(entry.path().string());
    return files;
}

// A folder changed since its backup (a user the backup does not know, a stale move record),
// then restored: `before` is the state the restore replaced, `after` the restored one.
struct Restored : BackupWorld {
    void TestBody() override {}

    // Backed up, then changed: `before` is the state a restore would replace.
    void Prepare()
    {
        Populate();
        auto s = Services(PosixFiles());
        ASSERT_TRUE(SystemBackup(s, kDay20, "taro"));
        afterFiles = Files(); // what a restore gives back
        Wipe();
        WriteBytes(home / "Move.pending", kStaleMove);
        SaveSetting(*store, "Personal\\taro\\Diaries", "2026/12/21", "バックアップの後");
        beforeFiles = Files();
        beforeRows = Rows();
    }

    void Make()
    {
        Prepare();
        auto s = Services(PosixFiles());
        ASSERT_TRUE(SystemRestore(s));
        afterFiles = Files();
        afterRows = Rows();
        ASSERT_NE(afterFiles, beforeFiles);
    }

    std::map<std::string, std::string> beforeFiles, afterFiles;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> beforeRows, afterRows;
};

TEST(UndoRestore, PutsBackTheReplacedFilesAndSettingsAndASecondUndoGoesForwardAgain)
{
    Restored w;
    w.Make();
    auto s = w.Services(PosixFiles());
    ASSERT_TRUE(CanUndoRestore(PosixFiles(), w.home.Path()));
    ASSERT_TRUE(UndoRestore(s));
    EXPECT_EQ(w.Files(), w.beforeFiles);
    EXPECT_EQ(w.Rows(), w.beforeRows);
    EXPECT_EQ(ReadBytes(w.home / "Move.pending"), kStaleMove);
    EXPECT_FALSE(Exists(w.home / "Undo.new"));

    ASSERT_TRUE(UndoRestore(s));
    EXPECT_EQ(w.Files(), w.afterFiles);
    EXPECT_EQ(w.Rows(), w.afterRows);
    EXPECT_TRUE(CanUndoRestore(PosixFiles(), w.home.Path()));
}

TEST(UndoRestore, WithoutAStateToGoBackToItIsRefusedAndChangesNothing)
{
    Restored w;
    w.Populate();
    const auto files = w.Files();
    const auto rows = w.Rows();
    auto s = w.Services(PosixFiles());
    EXPECT_FALSE(CanUndoRestore(PosixFiles(), w.home.Path()));
    auto done = UndoRestore(s);
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().description.find("RestoreUndo"), std::string::npos);
    EXPECT_EQ(w.Files(), files);
    EXPECT_EQ(w.Rows(), rows);
}

// An undo copy is trusted only whole: whatever is missing from it, the undo refuses and
// changes nothing, neither the program folder nor the copy.
TEST(UndoRestore, AnIncompleteUndoCopyIsRefusedAndChangesNothing)
{
    struct Case {
        const char* what;
        std::function<void(Restored&)> spoil;
        std::string reason;
    };
    namespace fs = std::filesystem;
    const std::vector<Case> cases{
        // What a restore killed while copying the settings left before: no tree at all.
        {"only the settings copy",
         [](Restored& w) {
             for (const char* item : {"Personal", "Public", "Group", "Users.sys", "Group.sys",
                                      "Move.pending", "Contents"})
                 fs::remove_all(w.home / ("RestoreUndo/" + std::string(item)));
         },
         "完成の印"},
        {"no marker", [](Restored& w) { fs::remove(w.home / "RestoreUndo/Contents"); }, "完成の印"},
        {"a file gone",
         [](Restored& w) { fs::remove(w.home / "RestoreUndo/Personal/jiro/Kalvo.KVD"); },
         "ファイル"},
        {"settings rows gone",
         [](Restored& w) {
             auto saved = OpenStore(w.home / "RestoreUndo/Registry.db");
             ASSERT_TRUE(saved->DeleteValues("Personal\\taro\\Diaries"));
         },
         "設定"},
        {"settings copy torn",
         [](Restored& w) { WriteBytes(w.home / "RestoreUndo/Registry.db", std::string(100, 'x')); },
         "読めない"},
        {"marker garbage",
         [](Restored& w) { WriteBytes(w.home / "RestoreUndo/Contents", "files\n"); }, "読めない"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restored w;
        w.Make();
        c.spoil(w);
        const auto undoFiles = ReadTree(w.home / "RestoreUndo");
        auto s = w.Services(PosixFiles());
        EXPECT_FALSE(CanUndoRestore(PosixFiles(), w.home.Path()));
        auto done = UndoRestore(s);
        ASSERT_FALSE(done);
        EXPECT_NE(done.error().description.find(c.reason), std::string::npos)
            << done.error().description;
        EXPECT_NE(done.error().description.find("何も変更していません"), std::string::npos);
        EXPECT_EQ(w.Files(), w.afterFiles);
        EXPECT_EQ(w.Rows(), w.afterRows);
        EXPECT_EQ(ReadTree(w.home / "RestoreUndo"), undoFiles);
    }
}

// A restore or an undo whose settings write failed after the swap is completed by the next
// restore or undo asked for, which then stops: going on would replace the way back.
TEST(UndoRestore, AnOperationStoppedAfterItsSwapIsCompletedAndTheWayBackKept)
{
    struct Case {
        const char* what;
        bool cutUndo;   // else the restore is cut off
        bool thenUndo;  // else a restore is asked for next
        RestoreRun run; // what the next one reports
    };
    const std::vector<Case> cases{
        {"restore, then restore", false, false, RestoreRun::CompletedEarlierRestore},
        {"restore, then undo", false, true, RestoreRun::CompletedEarlierRestore},
        {"undo, then undo", true, true, RestoreRun::CompletedEarlierUndo},
        {"undo, then restore", true, false, RestoreRun::CompletedEarlierUndo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restored w;
        if (c.cutUndo)
            w.Make();
        else
            w.Prepare();
        FaultySettingsStore failing(*w.store);
        failing.FailAfter(0, 13); // SQLITE_FULL
        BackupServices cut{PosixFiles(), failing, w.locations, w.ui};
        auto stopped = c.cutUndo ? UndoRestore(cut) : SystemRestore(cut);
        ASSERT_FALSE(stopped);
        EXPECT_NE(stopped.error().description.find("Kalvora を起動するか"), std::string::npos)
            << stopped.error().description;

        auto s = w.Services(PosixFiles());
        auto next = c.thenUndo ? UndoRestore(s) : SystemRestore(s);
        ASSERT_TRUE(next) << next.error().description;
        EXPECT_EQ(*next, c.run);
        // Now the cut-off one is complete and nothing more happened.
        const auto& reached = c.cutUndo ? w.beforeFiles : w.afterFiles;
        EXPECT_EQ(w.Files(), reached);
        EXPECT_FALSE(Exists(w.home / "Restore.new"));
        EXPECT_FALSE(Exists(w.home / "Undo.new"));
        // And the way back is the state the cut-off one replaced.
        ASSERT_TRUE(UndoRestore(s));
        EXPECT_EQ(w.Files(), c.cutUndo ? w.afterFiles : w.beforeFiles);
        EXPECT_EQ(w.Rows(), c.cutUndo ? w.afterRows : w.beforeRows);
    }
}

// Stopped after any number of file operations (the rest fail, as after a kill), the undo
// leaves the restored state, or one that the next start completes to the state before.
TEST(UndoRestoreKill, EveryStopLeavesOneStateOrTheOther)
{
    bool completed = false;
    for (int n = 0; !completed; ++n) {
        SCOPED_TRACE(n);
        Restored w;
        w.Make();
        FaultyFileSystem killed;
        killed.FailAfter(n);
        auto k = w.Services(killed);
        completed = UndoRestore(k).has_value();
        auto s = w.Services(PosixFiles());
        ASSERT_TRUE(FinishInterruptedUndo(s));
        const auto files = w.Files();
        if (files == w.afterFiles) {
            EXPECT_FALSE(completed);
            EXPECT_EQ(w.Rows(), w.afterRows);
        } else {
            EXPECT_EQ(files, w.beforeFiles);
            EXPECT_EQ(w.Rows(), w.beforeRows);
            // And the way forward again is kept.
            ASSERT_TRUE(UndoRestore(s));
            EXPECT_EQ(w.Files(), w.afterFiles);
        }
        EXPECT_FALSE(Exists(w.home / "Undo.new"));
        EXPECT_FALSE(Exists(w.home / "RestoreUndo/UndoSwap"));
        ASSERT_LT(n, 1000) << "the undo never got through";
    }
}

} // namespace
} // namespace kalvora::test
