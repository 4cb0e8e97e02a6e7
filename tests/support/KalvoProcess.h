#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace kalvora::test {

// The real recorder started as a user would start it: headless, in its own program folder,
// its journal (standard output) in a file. Killed at the end unless stopped before.
class KalvoProcess {
public:
    // `env` adds or replaces variables ("NAME=value") of this process's environment,
    // KALVORA_HOME and QT_QPA_PLATFORM included; standard error goes to `errors`.
    KalvoProcess(const std::string& program, const std::string& home, const std::string& journal,
                 const std::vector<std::string>& env = {}, const std::string& errors = "/dev/null");
    ~KalvoProcess();
    KalvoProcess(const KalvoProcess&) = delete;
    KalvoProcess& operator=(const KalvoProcess&) = delete;

    // Waits until the journal holds the text, at most `seconds`; false also when the program
    // ended before.
    bool WaitFor(const std::string& text, int seconds) const;

    // Sends the signal and returns the exit status (-1 for a death by signal, -2 when it had
    // not ended after `seconds`).
    int Stop(int signal, int seconds);

    // The exit status once it ended by itself within `seconds`, as Stop gives it.
    int WaitExit(int seconds);

    std::string Journal() const;
    pid_t Pid() const { return m_pid; }

private:
    std::string m_journal;
    pid_t m_pid = -1;
};

// The user this process runs as, for whom the real recorder measures.
std::string ProcessUserName();

} // namespace kalvora::test
