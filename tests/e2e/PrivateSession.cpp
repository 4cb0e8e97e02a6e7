#include "e2e/PrivateSession.h"

#include "support/Files.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace kalvora::test {
namespace {

// Polls the file until it holds a whole first line, at most `seconds`; the line without its end.
std::string FirstLine(const std::string& path, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (Exists(path)) {
            const std::string text = ReadBytes(path);
            if (const auto end = text.find('\n'); end != std::string::npos)
                return text.substr(0, end);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

} // namespace

bool HaveTools(const std::vector<std::string>& programs)
{
    const char* path = std::getenv("PATH");
    for (const std::string& program : programs) {
        bool found = false;
        std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
        for (std::string folder; !found && std::getline(folders, folder, ':');)
            found = ::access((folder + "/" + program).c_str(), X_OK) == 0;
        if (!found)
            return false;
    }
    return true;
}

PrivateSession::PrivateSession()
{
    ::mkdir((m_folder / "runtime").c_str(), 0700);
    WriteBytes(m_folder / "lsan.supp", "leak:libdbus-1.so\nleak:libfontconfig.so\n");
    if (!HaveTools({"Xvfb"}))
        return;
    // The server picks a free display itself and tells its number on standard output.
    Start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
          m_folder / "display");
    const std::string number = FirstLine(m_folder / "display", 10);
    if (!number.empty())
        m_display = ":" + number;
}

PrivateSession::~PrivateSession()
{
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
        Reap(*child, SIGTERM);
}

pid_t PrivateSession::Start(const std::string& program, const std::vector<std::string>& args,
                            const std::string& output)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    const pid_t pid = SpawnInBackground(words, Env(), "/dev/null", output);
    if (pid > 0)
        m_children.push_back(pid);
    return pid;
}

bool PrivateSession::StartAccessibility()
{
    const std::string launcher = "/usr/libexec/at-spi-bus-launcher";
    if (!HasDisplay() || !HaveTools({"dbus-daemon", "gdbus"}) ||
        ::access(launcher.c_str(), X_OK) != 0)
        return false;
    Start("dbus-daemon", {"--session", "--nofork", "--print-address=1"}, m_folder / "bus");
    m_sessionBus = FirstLine(m_folder / "bus", 10);
    if (m_sessionBus.empty())
        return false;
    Start(launcher, {"--launch-immediately"}, "/dev/null");
    // What a screen reader does when it starts: switch assistive technology on.
    const std::vector<std::string> bus{"call",          "--session",     "--dest",  "org.a11y.Bus",
                                       "--object-path", "/org/a11y/bus", "--method"};
    for (int i = 0; i < 100 && m_a11yBus.empty(); ++i) {
        auto args = bus;
        args.push_back("org.a11y.Bus.GetAddress");
        const CommandResult r = Run("/usr/bin/gdbus", args);
        // ('unix:path=...',)
        if (r.status == 0 && r.out.starts_with("('"))
            m_a11yBus = r.out.substr(2, r.out.find('\'', 2) - 2);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (m_a11yBus.empty())
        return false;
    auto enable = bus;
    enable.insert(enable.end(), {"org.freedesktop.DBus.Properties.Set", "org.a11y.Status",
                                 "IsEnabled", "<true>"});
    return Run("/usr/bin/gdbus", enable).status == 0;
}

std::vector<std::string> PrivateSession::Env() const
{
    std::vector<std::string> env{"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb",
                                 "XDG_RUNTIME_DIR=" + m_folder / "runtime",
                                 "HOME=" + m_folder.Path()};
    if (!m_sessionBus.empty())
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_sessionBus);
    // On X11 Qt loads libdbus, which keeps a buffer to the end; in a sanitizer build that is
    // not our leak.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    env.push_back("LSAN_OPTIONS=" + std::string(lsan != nullptr ? lsan : "") +
                  (lsan != nullptr && *lsan != '\0' ? ":" : "") +
                  "suppressions=" + m_folder / "lsan.supp");
    return env;
}

CommandResult PrivateSession::Run(const std::string& program,
                                  const std::vector<std::string>& args) const
{
    return RunCommand(program, args, Env());
}

bool PrivateSession::HasWindow(const std::string& title) const
{
    // Compared here, not by a pattern of xwininfo: the titles are Japanese.
    const CommandResult tree = Run("/usr/bin/xwininfo", {"-root", "-tree"});
    return tree.out.find(" \"" + title + "\": (\"") != std::string::npos;
}

} // namespace kalvora::test
