#include "backup/BackupSet.h"
#include "backup/SystemRestore.h"
#include "platform/FileSystem.h"
#include "platform/SingleInstance.h"
#include "storage/Locations.h"
#include "storage/UserFiles.h"
#include "support/FaultySettingsStore.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/RecordingUi.h"
#include "support/RunCommand.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace kalvora;
using namespace kalvora::test;

namespace {

struct BackupHome {
    BackupHome()
    {
        std::filesystem::create_directories(home / "Personal/taro");
        Locations locations(home.Path());
        UserFiles files(PosixFiles(), locations);
        EXPECT_TRUE(files.WriteUser(User("taro")));
        DayRecord day;
        day.Date = {2026, 12, 1, 0, 0, 0};
        day.Time = 60;
        day.Hour[9] = 60;
        WriteBytes(record, PackDayRecords({day}));
        auto store = OpenStore(home / "Registry.db");
        SaveSetting(*store, "Personal\\taro\\Diaries", "2026/12/01", "一行目\r\n二行目");
    }
    TempFolder home;
    std::string record = home / "Personal/taro/Kalvo.KVD";
};

TEST(CtlBackup, BackupWorksBesideARecorderAndRestoreWaitsForItsEnd)
{
    BackupHome h;
    const std::string before = ReadBytes(h.record);
    std::optional<SingleInstance> held;
    {
        auto claimed = SingleInstance::Claim(h.home.Path());
        ASSERT_TRUE(claimed && claimed->Role() == InstanceRole::First);
        held.emplace(std::move(*claimed));
    }

    auto r = RunCtl(h.home.Path(), {"backup"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("バックアップしました。\nシステムは")) << r.out;
    EXPECT_NE(r.out.find("にバックアップされています。\n"), std::string::npos);
    EXPECT_EQ(ReadBytes(h.home / "BackUp/taro.PL"), before);
    EXPECT_TRUE(Exists(h.home / "BackUp/taro.DRY.u8"));

    WriteBytes(h.record, "");
    ExpectCtlFailure(RunCtl(h.home.Path(), {"restore", "--yes"}), "記録中");
    EXPECT_EQ(ReadBytes(h.record), "");
    held.reset();

    ExpectCtlFailure(RunCtl(h.home.Path(), {"restore"}), "--yes");
    r = RunCtl(h.home.Path(), {"restore", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("　復元は完了しました。\n")) << r.out;
    EXPECT_EQ(ReadBytes(h.record), before);
    EXPECT_TRUE(Exists(h.home / "RestoreUndo/Personal/taro/Kalvo.KVD"));
    r = RunCtl(h.home.Path(), {"reg", "get", "Personal\\taro\\Diaries", "2026/12/01"});
    EXPECT_EQ(r.out, "一行目\r\n二行目\n");
}

// The advice of a restore stopped after its swap: the next changing command completes it, and
// a restore asked for then is not run on top of it, which would replace the way back.
TEST(CtlBackup, ARestoreCutOffAfterItsSwapIsCompletedAndNoSecondOneRuns)
{
    BackupHome h;
    const std::string before = ReadBytes(h.record);
    ASSERT_EQ(RunCtl(h.home.Path(), {"backup"}).status, 0);
    const std::string later = std::string(78, '\0');
    WriteBytes(h.record, later);
    {
        auto store = OpenStore(h.home / "Registry.db");
        FaultySettingsStore full(*store);
        full.FailAfter(0, 13); // SQLITE_FULL at the settings write
        Locations locations(h.home.Path());
        RecordingUi ui;
        BackupServices s{PosixFiles(), full, locations, ui};
        auto stopped = SystemRestore(s);
        ASSERT_FALSE(stopped);
        EXPECT_NE(stopped.error().description.find("kalvoctl restore --yes"), std::string::npos);
    }

    auto r = RunCtl(h.home.Path(), {"restore", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "中断されていた復元を完了しました。\n"
                     "新たな復元は行っていません。必要ならもう一度実行してください。\n");
    EXPECT_EQ(ReadBytes(h.record), before);
    EXPECT_EQ(ReadBytes(h.home / "RestoreUndo/Personal/taro/Kalvo.KVD"), later);
    ASSERT_EQ(RunCtl(h.home.Path(), {"restore", "--undo", "--yes"}).status, 0);
    EXPECT_EQ(ReadBytes(h.record), later);
}

TEST(CtlBackup, RestoreWithoutABackupIsRefused)
{
    BackupHome h;
    const std::string before = ReadBytes(h.record);
    ExpectCtlFailure(RunCtl(h.home.Path(), {"restore", "--yes"}), "バックアップされていません");
    EXPECT_EQ(ReadBytes(h.record), before);
    EXPECT_TRUE(Exists(h.home / "Users.sys"));
}

TEST(CtlBackup, UndoPutsBackWhatTheRestoreReplacedAndWaitsForTheRecorder)
{
    BackupHome h;
    ExpectCtlFailure(RunCtl(h.home.Path(), {"restore", "--undo", "--yes"}), "RestoreUndo");
    ASSERT_EQ(RunCtl(h.home.Path(), {"backup"}).status, 0);
    const std::string later = std::string(78, '\0');
    WriteBytes(h.record, later);
    ASSERT_EQ(
        RunCtl(h.home.Path(), {"reg", "set", "Personal\\taro\\Diaries", "2026/12/02", "後"}).status,
        0);
    ASSERT_EQ(RunCtl(h.home.Path(), {"restore", "--yes"}).status, 0);
    ASSERT_NE(ReadBytes(h.record), later);

    {
        auto held = SingleInstance::Claim(h.home.Path());
        ASSERT_TRUE(held && held->Role() == InstanceRole::First);
        ExpectCtlFailure(RunCtl(h.home.Path(), {"restore", "--undo", "--yes"}), "記録中");
    }
    ExpectCtlFailure(RunCtl(h.home.Path(), {"restore", "--undo"}), "--yes");
    auto r = RunCtl(h.home.Path(), {"restore", "--undo", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("最後の復元の前の状態に戻しました。\n")) << r.out;
    EXPECT_EQ(ReadBytes(h.record), later);
    r = RunCtl(h.home.Path(), {"reg", "get", "Personal\\taro\\Diaries", "2026/12/02"});
    EXPECT_EQ(r.out, "後\n");
}

} // namespace
