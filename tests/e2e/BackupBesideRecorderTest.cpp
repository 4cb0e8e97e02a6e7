#include "platform/FileSystem.h"
#include "storage/IniRecords.h"
#include "support/Files.h"
#include "support/KalvoProcess.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

using namespace kalvora;
using namespace kalvora::test;

namespace {

std::uintmax_t Size(const std::string& path)
{
    return std::filesystem::file_size(path);
}

} // namespace

// While the real recorder rewrites its records every second, a backup is whole and consistent,
// a restore is turned away, and the recorder goes on and ends normally; once it has ended the
// set restores to what it held.
TEST(BackupBesideRecorder, ABackupWhileItCountsIsWholeAndARestoreWaitsForItsEnd)
{
    TempFolder home;
    const std::string user = ProcessUserName();
    const std::string system = "Personal\\" + user + "\\System";
    const std::string backup = home / "BackUp/";
    SystemRecord backedUp;
    {
        KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal.txt");
        ASSERT_TRUE(kalvo.WaitFor("に新規エントリしました。", 20)) << kalvo.Journal();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));

        auto r = RunCtl(home.Path(), {"backup"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.starts_with("バックアップしました。\nシステムは")) << r.out;

        std::size_t infos = 0;
        for (const auto& entry : std::filesystem::directory_iterator(backup))
            infos += entry.path().extension() == ".Info";
        EXPECT_EQ(infos, 1U);
        EXPECT_FALSE(Exists(home / "BackUp.new"));
        auto pub = ReadPublicSystemIni(PosixFiles(), home.Path(), backup + "PublicSystem.ini");
        ASSERT_TRUE(pub) << pub.error().description;
        EXPECT_EQ(pub->StartingTimes, 1);
        auto saved = ReadSystemIni(PosixFiles(), home.Path(), backup + "System.ini", user);
        ASSERT_TRUE(saved) << saved.error().description;
        backedUp = *saved;
        EXPECT_EQ(backedUp.StartingTimes, 1);
        EXPECT_FALSE(backedUp.Completed) << "the running user is not marked ended";
        EXPECT_GT(Size(backup + user + ".PL"), 0U);
        EXPECT_EQ(Size(backup + user + ".PL") % 78, 0U);
        EXPECT_EQ(Size(backup + "Users.sys") % 151, 0U);

        ExpectCtlFailure(RunCtl(home.Path(), {"restore", "--yes"}), "記録中");
        ExpectCtlFailure(RunCtl(home.Path(), {"restore", "--undo", "--yes"}), "記録中");
        EXPECT_FALSE(Exists(home / "RestoreUndo"));

        // It goes on counting past the backup and ends as usual.
        bool counted = false;
        for (int i = 0; i < 300 && !counted; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            counted = std::stoi(RegGet(home.Path(), system, "Time")) > backedUp.Time;
        }
        EXPECT_TRUE(counted) << kalvo.Journal();
        EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0) << kalvo.Journal();
    }
    EXPECT_EQ(RegGet(home.Path(), system, "Completed"), "True");

    auto r = RunCtl(home.Path(), {"restore", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(RegGet(home.Path(), system, "Time"), std::to_string(backedUp.Time));
    EXPECT_EQ(ReadBytes(home / ("Personal/" + user + "/Kalvo.KVD")),
              ReadBytes(backup + user + ".PL"));
}
