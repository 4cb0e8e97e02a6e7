#include "e2e/PrivateSession.h"
#include "support/KalvoProcess.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace kalvora::test;

namespace {

const std::string kRoot = "/org/a11y/atspi/accessible/root";

// A method call on the accessibility bus, as an assistive technology makes it.
CommandResult Call(const PrivateSession& desktop, const std::string& dest, const std::string& path,
                   const std::string& method, const std::vector<std::string>& args = {})
{
    std::vector<std::string> words{"call",   "--address", desktop.AccessibilityBus(),
                                   "--dest", dest,        "--object-path",
                                   path,     "--method",  method};
    words.insert(words.end(), args.begin(), args.end());
    return desktop.Run("/usr/bin/gdbus", words);
}

std::string NameOfRoot(const PrivateSession& desktop, const std::string& dest)
{
    return Call(desktop, dest, kRoot, "org.freedesktop.DBus.Properties.Get",
                {"org.a11y.atspi.Accessible", "Name"})
        .out;
}

// The recorder's connection on the accessibility bus: the one whose root is named Kalvora.
std::string FindRecorder(const PrivateSession& desktop, int seconds)
{
    for (int i = 0; i < seconds * 5; ++i) {
        const std::string names = Call(desktop, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus.ListNames")
                                      .out;
        for (std::size_t at = 0; (at = names.find("':", at)) != std::string::npos;) {
            const std::size_t end = names.find('\'', at + 1);
            const std::string name = names.substr(at + 1, end - at - 1);
            at = end;
            if (NameOfRoot(desktop, name) == "(<'Kalvora'>,)\n")
                return name;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return {};
}

TEST(Accessibility, PropertyCallsTheBridgeCannotTakeAreRefusedAndTheRecorderRunsOn)
{
    PrivateSession desktop;
    if (!desktop.StartAccessibility())
        GTEST_SKIP() << "needs Xvfb, dbus-daemon, gdbus and at-spi2-core";
    TempFolder home;
    KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal.txt", desktop.Env());
    const std::string recorder = FindRecorder(desktop, 30);
    ASSERT_FALSE(recorder.empty()) << "the recorder never showed up on the accessibility bus";

    struct Case {
        const char* method;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"GetAll", {"org.a11y.atspi.Accessible"}},
        {"GetAll", {"org.a11y.atspi.Application"}},
        {"Get", {"org.a11y.atspi.Accessible"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + (" " + c.args[0]));
        const CommandResult r =
            Call(desktop, recorder, kRoot,
                 std::string("org.freedesktop.DBus.Properties.") + c.method, c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err.find("NoReply"), std::string::npos) << r.err;
        ASSERT_EQ(kalvo.WaitExit(1), -2) << "the recorder ended";
    }
    // Assistive technology still reads what it needs.
    EXPECT_EQ(NameOfRoot(desktop, recorder), "(<'Kalvora'>,)\n");
    EXPECT_EQ(Call(desktop, recorder, kRoot, "org.a11y.atspi.Accessible.GetRoleName").out,
              "('application',)\n");

    EXPECT_EQ(kalvo.Stop(SIGTERM, 30), 0) << kalvo.Journal();
    EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "Completed"), "True");
}

} // namespace
