#include "e2e/PrivateSession.h"
#include "support/KalvoProcess.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace kalvora::test;

namespace {

// A session that ends in the first seconds, while the start window shows.
TEST(Splash, ASessionEndDuringTheSplashEndsTheRecorderCleanly)
{
    PrivateSession desktop;
    if (!desktop.HasDisplay() || !HaveTools({"xwininfo"}))
        GTEST_SKIP() << "needs Xvfb and xwininfo";
    TempFolder home;
    KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal.txt", desktop.Env());
    bool splash = false;
    for (int i = 0; i < 200 && !splash; ++i) {
        splash = desktop.HasWindow("インフォメーション");
        if (!splash)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(splash) << kalvo.Journal();

    EXPECT_EQ(kalvo.Stop(SIGTERM, 10), 0) << kalvo.Journal();
    // Either it ended before anything was counted, or it counted the start and its normal end.
    const std::string system = "Personal\\" + ProcessUserName() + "\\System";
    if (RegGet(home.Path(), "PublicSystem", "StartingTimes") == "1") {
        EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "EndingTimes"), "1");
        EXPECT_EQ(RegGet(home.Path(), system, "Completed"), "True");
    }
    EXPECT_NE(RegGet(home.Path(), "PublicSystem", "Completed"), "False");
}

} // namespace

namespace {

// The folder question of a copied or moved program folder is open when the session ends: the
// recorder ends at once, as answering いいえ does, and leaves the stored folder as it was.
TEST(StartQuestion, AnEndOfTheSessionAnswersTheOpenFolderQuestionNo)
{
    PrivateSession desktop;
    if (!desktop.HasDisplay() || !HaveTools({"xwininfo"}))
        GTEST_SKIP() << "needs Xvfb and xwininfo";
    constexpr int kCtlStop = 0; // `kalvoctl stop`, which sends SIGTERM and waits for the end
    for (const int signal : {SIGTERM, SIGHUP, kCtlStop}) {
        SCOPED_TRACE(signal);
        TempFolder home;
        for (const auto& [key, value] :
             {std::pair{"Version", "210"}, std::pair{"Path", "/srv/elsewhere/"}})
            ASSERT_EQ(RunCtl(home.Path(), {"reg", "set", "PublicSystem", key, value}).status, 0);
        std::vector<std::string> env = desktop.Env();
        env.emplace_back("KALVORA_SPLASH_MS=0");
        KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal.txt", env);
        bool asked = false;
        for (int i = 0; i < 300 && !asked; ++i) {
            asked = desktop.HasWindow("Kalvora");
            if (!asked)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(asked) << kalvo.Journal();

        if (signal == kCtlStop) {
            // Its own runtime folder, where the recorder's command socket is.
            const CommandResult stopped =
                RunCommand(KALVORACTL_PATH, {"--home", home.Path(), "stop"}, desktop.Env());
            EXPECT_EQ(stopped.status, 0) << stopped.err;
            EXPECT_EQ(kalvo.WaitExit(3), 0) << kalvo.Journal();
        } else {
            EXPECT_EQ(kalvo.Stop(signal, 3), 0) << kalvo.Journal();
        }
        EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "Path"), "/srv/elsewhere/");
        EXPECT_NE(RegGet(home.Path(), "PublicSystem", "StartingTimes"), "1") << "nothing counted";
    }
}

} // namespace
