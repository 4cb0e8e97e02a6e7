#include "support/KalvoProcess.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

using namespace kalvora::test;

namespace {

// The real recorder, headless, in its own program folder, its journal in a file.
class Recorder : public KalvoProcess {
public:
    explicit Recorder(const TempFolder& home)
        : KalvoProcess(KALVO_PATH, home.Path(), home / "journal.txt")
    {
    }
};

} // namespace

TEST(RecorderProcess, CountsAndEndsNormallyOnSigterm)
{
    TempFolder home;
    const std::string system = "Personal\\" + ProcessUserName() + "\\System";
    {
        Recorder kalvo(home);
        ASSERT_TRUE(kalvo.WaitFor("に新規エントリしました。", 20)) << kalvo.Journal();
        std::this_thread::sleep_for(std::chrono::milliseconds(3200));
        EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0) << kalvo.Journal();
        EXPECT_NE(kalvo.Journal().find("ご使用時間は "), std::string::npos);
    }
    EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "Completed"), "True");
    EXPECT_EQ(RegGet(home.Path(), system, "Completed"), "True");
    EXPECT_EQ(RegGet(home.Path(), system, "StartingTimes"), "1");
    EXPECT_EQ(RegGet(home.Path(), system, "EndingTimes"), "1");
    EXPECT_GE(std::stoi(RegGet(home.Path(), system, "Time")), 2);

    auto records =
        RunCtl(home.Path(), {"records", home / ("Personal/" + ProcessUserName() + "/Kalvo.KVD")});
    EXPECT_EQ(records.status, 0);
    EXPECT_EQ(std::count(records.out.begin(), records.out.end(), '\n'), 2) << records.out;
}

TEST(RecorderProcess, AKilledRunIsReportedAsSystemDownAtTheNextStart)
{
    TempFolder home;
    {
        Recorder kalvo(home);
        ASSERT_TRUE(kalvo.WaitFor("に新規エントリしました。", 20));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_EQ(kalvo.Stop(SIGKILL, 10), -1);
    }
    EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "Completed"), "False");
    {
        Recorder kalvo(home);
        EXPECT_TRUE(kalvo.WaitFor(
            "前回、あなた又は他のユーザーの使用時にｼｽﾃﾑﾀﾞｳﾝ(異常終了)しています。", 20))
            << kalvo.Journal();
        EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0);
    }
    EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "StartingTimes"), "2");
    EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "EndingTimes"), "1");
}

TEST(RecorderProcess, ASecondCopyForTheSameFolderEndsAtOnce)
{
    TempFolder home;
    Recorder first(home);
    ASSERT_TRUE(first.WaitFor("に新規エントリしました。", 20));
    auto second =
        RunCommand(KALVO_PATH, {}, {"KALVORA_HOME=" + home.Path(), "QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(first.Stop(SIGTERM, 15), 0);
}

TEST(RecorderProcess, AFolderNamedRelativelyIsStoredAsItsAbsolutePath)
{
    TempFolder home;
    TempFolder other;
    const std::string folder = std::filesystem::canonical(home.Path()).string() + "/";
    const std::string relative =
        std::filesystem::relative(home.Path(), std::filesystem::current_path()).string();
    ASSERT_FALSE(relative.starts_with('/'));
    std::filesystem::create_directory_symlink(home.Path(), other / "link");
    // Named relatively, then through a link: one folder, no folder-changed warning.
    for (const std::string& named : {relative, other / "link"}) {
        SCOPED_TRACE(named);
        KalvoProcess kalvo(KALVO_PATH, named, home / "journal.txt");
        if (named == relative) {
            ASSERT_TRUE(kalvo.WaitFor("に新規エントリしました。", 20)) << kalvo.Journal();
        } else {
            // A known user is started silently; the warning would come at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        }
        EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0) << kalvo.Journal();
        EXPECT_EQ(kalvo.Journal().find("警告!!!!"), std::string::npos) << kalvo.Journal();
        EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "Path"), folder);
    }
}

TEST(RecorderProcess, KalvoctlStopEndsItNormallyAndWaitsUntilItHasEnded)
{
    TempFolder home;
    TempFolder runtime;
    const std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime.Path()};
    {
        KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal.txt", env);
        ASSERT_TRUE(kalvo.WaitFor("に新規エントリしました。", 20)) << kalvo.Journal();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto stopped = RunCommand(KALVORACTL_PATH, {"--home", home.Path(), "stop"}, env);
        EXPECT_EQ(stopped.status, 0) << stopped.err;
        EXPECT_TRUE(stopped.out.starts_with("Kalvora を終了しました (プロセス ")) << stopped.out;
        // It had ended when stop returned; the first look finds it so.
        EXPECT_EQ(kalvo.WaitExit(1), 0) << kalvo.Journal();
        EXPECT_NE(kalvo.Journal().find("ご使用時間は "), std::string::npos) << kalvo.Journal();
    }
    EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "Completed"), "True");
    EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "EndingTimes"), "1");
    const auto again = RunCommand(KALVORACTL_PATH, {"--home", home.Path(), "stop"}, env);
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("Kalvora が動いていません"), std::string::npos) << again.err;
}
