#include "support/KalvoProcess.h"

#include "support/Files.h"
#include "support/TempFolder.h"

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace kalvora::test {
namespace {

std::string NameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

} // namespace

KalvoProcess::KalvoProcess(const std::string& program, const std::string& home,
                           const std::string& journal, const std::vector<std::string>& env)
    : m_journal(journal)
{
    // The given variables first: getenv() takes the first of two equal names.
    std::vector<std::string> all = env;
    all.insert(all.end(), {"KALVORA_HOME=" + home, "QT_QPA_PLATFORM=offscreen"});
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = NameOf(entry);
        bool replaced = name == "DISPLAY" || name == "WAYLAND_DISPLAY";
        for (const std::string& own : all)
            replaced = replaced || NameOf(own) == name;
        if (!replaced)
            all.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : all)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, m_journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

KalvoProcess::~KalvoProcess()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool KalvoProcess::WaitFor(const std::string& text, int seconds) const
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (Journal().find(text) != std::string::npos)
            return true;
        if (m_pid > 0) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == m_pid)
                return Journal().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int KalvoProcess::WaitExit(int seconds)
{
    for (int i = 0; i < seconds * 20 && m_pid > 0; ++i) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -2;
}

int KalvoProcess::Stop(int signal, int seconds)
{
    if (m_pid > 0)
        kill(m_pid, signal);
    return WaitExit(seconds);
}

std::string KalvoProcess::Journal() const
{
    return Exists(m_journal) ? ReadBytes(m_journal) : std::string();
}

std::string ProcessUserName()
{
    const passwd* pw = getpwuid(geteuid());
    return pw != nullptr ? pw->pw_name : "";
}

} // namespace kalvora::test
