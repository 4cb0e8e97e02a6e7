#include "backup/UndoRestore.h"
#include "backup/BackupWorld.h"
#include "backup/SystemRestore.h"
#include "platform/FileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/Files.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

namespace kalvora::test {
namespace {

const ClockMark kDay20{2026, 12, 20, 9, 0, 0};
const std::string kStaleMove = "Kalvora move 1\nstale\n";

// A folder changed since its backup (a user the backup does not know, a stale move record),
// then restored: `before` is the state the restore replaced, `after` the restored one.
struct Restored : BackupWorld {
    void TestBody() override {}

    void Make()
    {
        Populate();
        auto s = Services(PosixFiles());
        ASSERT_TRUE(SystemBackup(s, kDay20, "taro"));
        Wipe();
        WriteBytes(home / "Move.pending", kStaleMove);
        SaveSetting(*store, "Personal\\taro\\Diaries", "2026/12/21", "バックアップの後");
        beforeFiles = Files();
        beforeRows = Rows();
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
