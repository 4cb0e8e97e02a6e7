#include "backup/BackupSet.h"
#include "backup/SystemRestore.h"
#include "platform/TickSecond.h"
#include "recorder/Ending.h"
#include "recorder/PrepareStart.h"
#include "recorder/Startup.h"
#include "support/Draws.h"
#include "support/RecorderFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

using namespace kalvora;
using namespace kalvora::test;

TEST(RunTime, TextShowsOnlyThePartsThatAreNotZero)
{
    struct Case {
        std::int32_t seconds;
        const char* want;
    } cases[] = {
        {0, "ご使用時間は (0秒）でした。"},
        {59, "ご使用時間は 59秒(59秒）でした。"},
        {3600, "ご使用時間は 1時間(3600秒）でした。"},
        {7503, "ご使用時間は 2時間05分03秒(7503秒）でした。"},
        {90061, "ご使用時間は 25時間01分01秒(90061秒）でした。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunTimeText(c.seconds), c.want);
}

TEST(Ending, MenuCloseAsksAndASessionEndDoesNot)
{
    RecorderWorld world;
    StartMeasurement(world.rec(), world.host, PrepareStart(world.rec()).countersTakenOver);
    world.ui.boxes.clear();

    world.ui.boxAnswers = {MsgAnswer::No};
    EXPECT_FALSE(ConfirmClose(world.rec(), CloseOrigin::Menu));
    ASSERT_EQ(world.ui.boxes.size(), 1U);
    EXPECT_EQ(world.ui.boxes[0].title, "!!警告!!!!");
    EXPECT_EQ(world.ui.boxes[0].style,
              MsgStyle::YesNo | MsgStyle::Critical | MsgStyle::SystemModal);

    // The first run of a user also asks about the start-up registration.
    world.ui.boxes.clear();
    world.ui.boxAnswers = {MsgAnswer::Yes, MsgAnswer::No};
    EXPECT_FALSE(ConfirmClose(world.rec(), CloseOrigin::Menu));
    ASSERT_EQ(world.ui.boxes.size(), 2U);
    EXPECT_EQ(world.ui.boxes[1].title, "..注意....");
    EXPECT_EQ(world.ui.boxes[1].text.rfind("ｽﾀｰﾄｱｯﾌﾟには登録されましたか？\r\n\r\n", 0), 0U);

    world.ui.boxes.clear();
    EXPECT_TRUE(ConfirmClose(world.rec(), CloseOrigin::Session));
    EXPECT_TRUE(world.ui.boxes.empty());
}

TEST(Ending, TheNormalEndIsRecordedAndTheNextStartReportsNoSystemDown)
{
    RecorderWorld world;
    StartMeasurement(world.rec(), world.host, PrepareStart(world.rec()).countersTakenOver);
    world.clock.Advance(7503);
    EndMeasurement(world.rec(), world.host, Draws({0.5F}, AfterLastDraw::Repeat));
    EXPECT_EQ(world.host.calls.back(), "untray");
    EXPECT_TRUE(HasLine(world.ui.messages, "ご使用時間は 2時間05分03秒(7503秒）でした。"));
    EXPECT_TRUE(HasLine(world.ui.messages, "ご利用誠にありがとうございました。")); // MSG is off

    auto pub = world.rec().registry.ReadPublicSystem();
    ASSERT_TRUE(pub);
    EXPECT_TRUE(pub->Completed);
    EXPECT_EQ(pub->StartingTimes - pub->EndingTimes, 0);

    world.ui.messages.clear();
    world.Restart();
    StartMeasurement(world.rec(), world.host, PrepareStart(world.rec()).countersTakenOver);
    for (const auto& m : world.ui.messages)
        EXPECT_EQ(m.find("ｼｽﾃﾑﾀﾞｳﾝ"), std::string::npos) << m;
}

TEST(Ending, FarewellDrawsAndTheRareLetter)
{
    struct Case {
        std::vector<float> draws;
        const char* starts;
        bool letter;
    } cases[] = {
        {{0.40F}, "次に会うのは", false},
        {{0.1F, 0.99F}, "今度はいつ", false},
        {{0.1F, 0.1F, 0.1F, 0.5F}, "つぎのお会いする", false},
        {{0.1F, 0.1F, 0.1F, 0.1F, 0.01F}, "しばしお別れ", false},
        {{0.1F, 0.1F, 0.1F, 0.1F, 0.0F}, "あなたは 1/15625", true},
    };
    for (const auto& c : cases) {
        RecorderWorld world;
        StartMeasurement(world.rec(), world.host, PrepareStart(world.rec()).countersTakenOver);
        world.state().CurrentSystem.MSG = true;
        EndMeasurement(world.rec(), world.host, Draws(c.draws, AfterLastDraw::Repeat));
        EXPECT_EQ(world.ui.messages.back().rfind(c.starts, 0), 0U) << world.ui.messages.back();
        const std::string letter = ReadBytes(world.home / "ピヨより.txt");
        EXPECT_EQ(!letter.empty(), c.letter);
        if (c.letter) {
            EXPECT_EQ(letter.rfind("Dear taro\r\n\r\n", 0), 0U);
            EXPECT_NE(letter.find("See you again!!           Love,Piyo\r\n"), std::string::npos);
        }
    }
}

TEST(Entry, DeleteListRemovesOnlyProgramFilesAndStopsAtAnEmptyLine)
{
    RecorderWorld world;
    const std::string other = world.home / "old/";
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    WriteBytes(other + "Kalvo.exe", "x");
    WriteBytes(other + "ReadMe.txt", "x");
    WriteBytes(other + "diary.txt", "mine"); // not a program file: refused
    WriteBytes(other + "target.txt", "precious");
    ASSERT_EQ(::symlink((other + "target.txt").c_str(), (other + "Kalvo.hlp").c_str()), 0);
    WriteBytes(other + "Kalvo.cnt", "after the empty line");
    WriteBytes(world.home / "Delete.lst", other + "Kalvo.exe\r\n" + other + "diary.txt\r\n" +
                                              other + "Kalvo.hlp\r\n" + other +
                                              "ReadMe.txt\r\n\r\n" + other + "Kalvo.cnt\r\n");
    ProcessDeleteList(world.rec());
    EXPECT_FALSE(Exists(other + "Kalvo.exe"));
    EXPECT_FALSE(Exists(other + "ReadMe.txt"));
    EXPECT_TRUE(Exists(other + "diary.txt"));
    EXPECT_EQ(ReadBytes(other + "target.txt"), "precious");
    EXPECT_TRUE(Exists(other + "Kalvo.cnt"));
    EXPECT_FALSE(Exists(world.home / "Delete.lst"));
    EXPECT_TRUE(HasLine(world.ui.messages, "前のファイルを削除しました。"));
    EXPECT_NE(ReadBytes(world.home / "LogFile.log").find("diary.txt"), std::string::npos);
}

TEST(Entry, VersionStepByStoredVersion)
{
    struct Case {
        const char* stored; // "Version" in PublicSystem, nullptr for none
        int answer;
        EntryOutcome outcome;
        int versionAfter;
        bool startupLine;
    } cases[] = {
        {nullptr, MsgAnswer::Yes, EntryOutcome::Measure, 210, true},
        {"210", MsgAnswer::Yes, EntryOutcome::Measure, 210, false},
        {"150", MsgAnswer::Yes, EntryOutcome::Measure, 210, false},
        {"300", MsgAnswer::Yes, EntryOutcome::Measure, 210, false},
        {"300", MsgAnswer::No, EntryOutcome::End, 300, false},
    };
    for (const auto& c : cases) {
        RecorderWorld world;
        if (c.stored != nullptr) {
            ASSERT_TRUE(world.store->SaveValue("PublicSystem", "Version", c.stored));
        }
        world.ui.boxAnswers = {c.answer};
        const EntryResult result = VersionStep(world.rec());
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_FALSE(result.countersTakenOver);
        auto pub = world.rec().registry.ReadPublicSystem();
        ASSERT_TRUE(pub);
        EXPECT_EQ(pub->Version, c.versionAfter) << (c.stored ? c.stored : "none");
        EXPECT_EQ(
            HasLine(world.ui.messages,
                    "スタートアップには必ず登録して下さいね。でないと非常にまずいことに・・・・・"),
            c.startupLine);
    }
}

// Staging folders without their markers never began to swap; the way back of an earlier
// restore stays.
TEST(Entry, AStagingFolderOfARestoreOrABackupThatNeverSwappedIsDropped)
{
    RecorderWorld world;
    for (const char* stage : {"Restore.new", "RestoreUndo.new", "BackUp.new", "RestoreUndo"})
        ASSERT_EQ(::mkdir((world.home / stage).c_str(), 0755), 0);
    WriteBytes(world.home / "Restore.new/Users.sys", std::string(151, '\0'));
    WriteBytes(world.home / "RestoreUndo.new/Registry.db", "half a copy");
    WriteBytes(world.home / "BackUp.new/Users.sys", std::string(151, '\0'));
    WriteBytes(world.home / "RestoreUndo/Contents", "an earlier one");
    EXPECT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::Measure);
    for (const char* stage : {"Restore.new", "RestoreUndo.new", "BackUp.new"})
        EXPECT_FALSE(Exists(world.home / stage)) << stage;
    EXPECT_EQ(ReadBytes(world.home / "RestoreUndo/Contents"), "an earlier one");
}

TEST(Entry, ARestoreCutOffAfterItsSwapIsCompletedAtTheStartAndSaid)
{
    RecorderWorld world;
    BackupServices backup{world.files, *world.store, world.rec().locations, world.ui};
    ASSERT_TRUE(SystemBackup(backup, {2024, 5, 24, 9, 0, 0}, std::nullopt));
    world.store->FailAfter(0);
    ASSERT_FALSE(SystemRestore(backup));
    world.store->Heal();
    ASSERT_TRUE(Exists(world.home / "Restore.new/Swap"));
    world.ui.messages.clear();
    EXPECT_EQ(PrepareStart(world.Restart()).outcome, EntryOutcome::Measure);
    EXPECT_TRUE(HasLine(world.ui.messages, "中断されていた復元を完了しました。"));
    EXPECT_FALSE(Exists(world.home / "Restore.new"));
    EXPECT_TRUE(Exists(world.home / "RestoreUndo/Contents"));
}

TEST(Entry, AStagingFolderOfAnUndoOrAUserRestoreThatNeverBeganIsDropped)
{
    for (const char* stage : {"Undo.new", "UserRestore.new"}) {
        SCOPED_TRACE(stage);
        RecorderWorld world;
        ASSERT_EQ(::mkdir((world.home / stage).c_str(), 0755), 0);
        WriteBytes(world.home / (std::string(stage) + "/0.old"), std::string(78, '\0'));
        EXPECT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::Measure);
        EXPECT_FALSE(Exists(world.home / stage));
    }
}

TEST(Entry, AMovedProgramFolderAsksAndNoEndsWithoutWriting)
{
    RecorderWorld world;
    ASSERT_TRUE(world.store->SaveValue("PublicSystem", "Version", "210"));
    ASSERT_TRUE(world.store->SaveValue("PublicSystem", "Path", "C:\\Kalvora\\"));
    world.ui.boxAnswers = {MsgAnswer::No};
    EXPECT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::End);
    ASSERT_EQ(world.ui.boxes.size(), 1U);
    EXPECT_EQ(
        world.ui.boxes[0].text.rfind("警告!!!!\r\n前回と記録フォルダはC:\\Kalvora\\です。", 0), 0U);
    EXPECT_FALSE(Exists(world.home / "Users.sys")) << "nothing registered after a refusal";

    world.ui.boxAnswers = {MsgAnswer::Yes};
    EXPECT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::Measure);
    auto pub = world.rec().registry.ReadPublicSystem();
    ASSERT_TRUE(pub);
    EXPECT_EQ(pub->Path, world.home.Path());
}

TEST(Entry, TheStoredFolderIsTheSameFolderWhateverPathReachesIt)
{
    TempFolder other;
    const std::string link = other / "link";
    struct Case {
        const char* what;
        std::string stored;
        bool warned;
    };
    RecorderWorld world;
    std::filesystem::create_directory_symlink(world.home.Path(), link);
    const Case cases[] = {
        {"the folder itself", world.home.Path(), false},
        {"through a link", link + "/", false},
        {"through a link, spelt loosely", link + "//./", false},
        {"a relative path, which names no folder for sure", "rel/", true},
        {"another folder", other.Path(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(world.store->SaveValue("PublicSystem", "Version", "210"));
        ASSERT_TRUE(world.store->SaveValue("PublicSystem", "Path", c.stored));
        world.ui.boxes.clear();
        world.ui.boxAnswers = {MsgAnswer::Yes};
        world.Restart();
        EXPECT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::Measure);
        EXPECT_EQ(world.ui.boxes.size(), c.warned ? 1U : 0U);
        auto pub = world.rec().registry.ReadPublicSystem();
        ASSERT_TRUE(pub);
        EXPECT_EQ(pub->Path, world.home.Path());
    }
}

TEST(Entry, AnUnreadableStoredValueIsToldOnceAndDefaulted)
{
    RecorderWorld world;
    StartMeasurement(world.rec(), world.host, PrepareStart(world.rec()).countersTakenOver);
    ASSERT_TRUE(world.store->SaveValue("Personal\\taro\\System", "Time", "abc"));
    world.ui.messages.clear();
    world.Restart();
    StartMeasurement(world.rec(), world.host, PrepareStart(world.rec()).countersTakenOver);
    const auto told =
        std::count_if(world.ui.messages.begin(), world.ui.messages.end(),
                      [](const std::string& m) { return m.find("\"abc\"") != std::string::npos; });
    EXPECT_EQ(told, 1);
    EXPECT_EQ(world.state().CurrentSystem.Time, 0);
    EXPECT_NE(ReadBytes(world.home / "LogFile.log").find("abc"), std::string::npos);
}

// Restoration mode: the entry steps run and leave the flag set; nothing is counted until the
// maintenance window closes, and then measuring starts as at any start.
TEST(Entry, RestorationModeCountsNothingUntilItIsLeft)
{
    RecorderWorld w;
    ASSERT_EQ(PrepareStart(w.rec()).outcome, EntryOutcome::Measure);
    EXPECT_TRUE(w.state().RestorationMode);
    EXPECT_TRUE(w.host.calls.empty());
    EXPECT_EQ(w.rec().registry.ReadSystem()->StartingTimes, 0);

    for (const bool sysInfo : {true, false}) {
        w.state().RestorationMode = true;
        auto system = *w.rec().registry.ReadSystem();
        system.ShowSysInfo = sysInfo;
        ASSERT_TRUE(w.rec().registry.WriteSystem(system));
        const auto starts = system.StartingTimes;
        w.ui.messages.clear();
        w.host.calls.clear();
        EXPECT_EQ(LeaveRestorationMode(w.rec(), w.host), sysInfo);
        EXPECT_FALSE(w.state().RestorationMode);
        ASSERT_GE(w.ui.messages.size(), 2U);
        EXPECT_EQ(w.ui.messages[0], "");
        EXPECT_EQ(w.ui.messages[1], "Exit Restoretion Mode......");
        EXPECT_EQ(w.host.calls, (std::vector<std::string>{"tray", "start"}));
        EXPECT_EQ(w.rec().registry.ReadSystem()->StartingTimes, starts + 1);
        EXPECT_FALSE(w.rec().registry.ReadSystem()->Completed);
    }
}
