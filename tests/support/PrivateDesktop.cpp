#include "support/PrivateDesktop.h"

#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace kalvora::test {
namespace {

bool IsExecutable(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

} // namespace

const char* PrivateDesktop::Name(Manager manager)
{
    switch (manager) {
    case Manager::None: return "no window manager";
    case Manager::IceWm: return "icewm";
    case Manager::Openbox: return "openbox";
    }
    return "?";
}

PrivateDesktop::PrivateDesktop(Manager manager)
{
    // On xcb Qt loads libdbus, which keeps a buffer to the end; in a sanitizer build that is
    // not our leak.
    WriteBytes(m_home / "lsan.supp", "leak:libdbus-1.so\nleak:libfontconfig.so\n");
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xprop", "/usr/bin/xwininfo"})
        if (!IsExecutable(tool)) {
            m_problem = std::string(tool) + " is not installed";
            return;
        }
    if (StartServer())
        StartManager(manager);
}

PrivateDesktop::~PrivateDesktop()
{
    if (m_manager > 0)
        Reap(m_manager, SIGTERM);
    if (m_server > 0)
        Reap(m_server, SIGTERM);
}

bool PrivateDesktop::StartServer()
{
    int fds[2];
    if (::pipe(fds) != 0) {
        m_problem = "no pipe for Xvfb";
        return false;
    }
    // A display number nobody uses, chosen by the server itself.
    m_server = SpawnInBackground({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                                  "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                                 {});
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (m_server > 0 && ::poll(&p, 1, 10000) > 0) {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        m_problem = "Xvfb did not start";
        return false;
    }
    m_display = ":" + number;
    return true;
}

bool PrivateDesktop::StartManager(Manager manager)
{
    if (manager == Manager::None)
        return true;
    const std::string program = manager == Manager::IceWm ? "/usr/bin/icewm" : "/usr/bin/openbox";
    if (!IsExecutable(program)) {
        m_problem = program + " is not installed";
        return false;
    }
    m_manager = SpawnInBackground({program}, {"DISPLAY=" + m_display, "HOME=" + m_home.Path()});
    // Both announce themselves on the root window once they manage the screen.
    if (!WaitUntil("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, "window id", 20)) {
        m_problem = program + " did not come up";
        return false;
    }
    // icewm's notification area is a window of its task bar, there a little later.
    if (manager == Manager::IceWm &&
        !WaitUntil("xwininfo", {"-root", "-tree"}, "\"SystemTray\"", 20)) {
        m_problem = "icewm shows no notification area";
        return false;
    }
    return true;
}

std::vector<std::string> PrivateDesktop::Environment() const
{
    const std::string suppressions = m_home / "lsan.supp";
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string options = lsan != nullptr && *lsan != '\0' ? std::string(lsan) + ":" : "";
    return {"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb",
            "LSAN_OPTIONS=" + options + "suppressions=" + suppressions};
}

std::string PrivateDesktop::Query(const std::string& program,
                                  const std::vector<std::string>& args) const
{
    std::vector<std::string> all{"-display", m_display};
    all.insert(all.end(), args.begin(), args.end());
    const CommandResult result = RunCommand("/usr/bin/" + program, all);
    return result.status == 0 ? result.out : std::string();
}

bool PrivateDesktop::Screenshot(const std::string& path) const
{
    return IsExecutable("/usr/bin/import") &&
           RunCommand("/usr/bin/import", {"-display", m_display, "-window", "root", path}).status ==
               0;
}

bool PrivateDesktop::WaitUntil(const std::string& program, const std::vector<std::string>& args,
                               const std::string& text, int seconds) const
{
    for (int i = 0; i < seconds * 10; ++i) {
        if (Query(program, args).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void ExpectPassesOnDesktop(PrivateDesktop::Manager manager, const std::string& filter)
{
    const PrivateDesktop desktop(manager);
    if (!desktop.Ready())
        GTEST_SKIP() << desktop.Problem();
    std::vector<std::string> env = desktop.Environment();
    env.insert(env.end(), {std::string("KALVORA_TEST_DESKTOP=") + PrivateDesktop::Name(manager),
                           "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"});
    const CommandResult result = RunCommand("/proc/self/exe", {"--gtest_filter=" + filter}, env);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[  PASSED  ]"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("[  PASSED  ] 0 tests"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("[  SKIPPED ]"), std::string::npos) << result.out;
}

} // namespace kalvora::test
