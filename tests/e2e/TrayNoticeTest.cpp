#include "support/KalvoProcess.h"
#include "support/PrivateDesktop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

using namespace kalvora::test;

namespace {

using Manager = PrivateDesktop::Manager;

const std::string kNotice =
    "通知領域（システムトレイ）が見つからないため、アイコンを表示できません。";
const std::string kHowToEnd = "終了するには、端末で「kalvoctl stop」を実行するか";
// Measuring has started and the icon has been asked for.
const std::string kStarted = "に新規エントリしました。";

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct Desktop {
    Manager manager;
    bool hasTray;
};

void PrintTo(const Desktop& desktop, std::ostream* out)
{
    *out << PrivateDesktop::Name(desktop.manager);
}

// The real recorder on a desktop as a new user meets it.
class TrayNotice : public ::testing::TestWithParam<Desktop> {};

TEST_P(TrayNotice, ToldOnceWhenTheDesktopHasNoNotificationArea)
{
    const PrivateDesktop desktop(GetParam().manager);
    if (!desktop.Ready())
        GTEST_SKIP() << desktop.Problem();
    TempFolder home;
    KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal.txt", desktop.Environment());
    ASSERT_TRUE(kalvo.WaitFor(kStarted, 30)) << kalvo.Journal();

    // The notice comes some seconds after the start; with a notification area it never does.
    const bool told = kalvo.WaitFor(kNotice, 20);
    EXPECT_EQ(told, !GetParam().hasTray) << kalvo.Journal();
    if (told) {
        EXPECT_NE(kalvo.Journal().find(kHowToEnd), std::string::npos) << kalvo.Journal();
        if (const char* shots = std::getenv("KALVORA_SHOTS"); shots != nullptr && *shots != '\0')
            desktop.Screenshot(std::string(shots) + "/tray-notice-" +
                               (GetParam().manager == Manager::None ? "no-wm" : "openbox") +
                               ".png");
        // Later looks for a notification area stay quiet.
        std::this_thread::sleep_for(std::chrono::seconds(4));
    }
    EXPECT_EQ(kalvo.Stop(SIGTERM, 20), 0) << kalvo.Journal();
    EXPECT_EQ(Count(kalvo.Journal(), kNotice), told ? 1U : 0U) << kalvo.Journal();
}

INSTANTIATE_TEST_SUITE_P(Desktops, TrayNotice,
                         ::testing::Values(Desktop{Manager::None, false},
                                           Desktop{Manager::Openbox, false},
                                           Desktop{Manager::IceWm, true}),
                         [](const ::testing::TestParamInfo<Desktop>& param) {
                             switch (param.param.manager) {
                             case Manager::None: return std::string("NoWindowManager");
                             case Manager::Openbox: return std::string("Openbox");
                             case Manager::IceWm: return std::string("IceWm");
                             }
                             return std::string("Unknown");
                         });

} // namespace
