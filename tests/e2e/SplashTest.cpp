#include "e2e/PrivateSession.h"
#include "support/KalvoProcess.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <string>
#include <thread>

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
