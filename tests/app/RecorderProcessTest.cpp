#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

extern char** environ;

using namespace kalvora::test;

namespace {

// The real recorder, headless, in its own program folder, its journal in a file.
class Recorder {
public:
    explicit Recorder(const TempFolder& home) : m_journal(home / "journal.txt")
    {
        std::vector<std::string> env{"KALVORA_HOME=" + home.Path(), "QT_QPA_PLATFORM=offscreen"};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("KALVORA_HOME=") &&
                !entry.starts_with("QT_QPA_PLATFORM="))
                env.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = KALVO_PATH;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Recorder()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Waits until the journal holds the line, at most `seconds`.
    bool WaitFor(const std::string& line, int seconds) const
    {
        for (int i = 0; i < seconds * 10; ++i) {
            if (ReadBytes(m_journal).find(line) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Sends the signal and returns the exit status (-1 for a signal death), at most `seconds`.
    int Stop(int signal, int seconds)
    {
        kill(m_pid, signal);
        for (int i = 0; i < seconds * 10; ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -2;
    }

    std::string Journal() const { return ReadBytes(m_journal); }

private:
    std::string m_journal;
    pid_t m_pid = -1;
};

std::string Reg(const TempFolder& home, const std::string& section, const std::string& key)
{
    auto r = RunCtl(home.Path(), {"reg", "get", section, key});
    return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
}

std::string UserName()
{
    auto r = RunCommand("/usr/bin/id", {"-un"});
    return r.out.substr(0, r.out.size() - 1);
}

} // namespace

TEST(RecorderProcess, CountsAndEndsNormallyOnSigterm)
{
    TempFolder home;
    const std::string system = "Personal\\" + UserName() + "\\System";
    {
        Recorder kalvo(home);
        ASSERT_TRUE(kalvo.WaitFor("に新規エントリしました。", 20)) << kalvo.Journal();
        std::this_thread::sleep_for(std::chrono::milliseconds(3200));
        EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0) << kalvo.Journal();
        EXPECT_NE(kalvo.Journal().find("ご使用時間は "), std::string::npos);
    }
    EXPECT_EQ(Reg(home, "PublicSystem", "Completed"), "True");
    EXPECT_EQ(Reg(home, system, "Completed"), "True");
    EXPECT_EQ(Reg(home, system, "StartingTimes"), "1");
    EXPECT_EQ(Reg(home, system, "EndingTimes"), "1");
    EXPECT_GE(std::stoi(Reg(home, system, "Time")), 2);

    auto records = RunCtl(home.Path(), {"records", home / ("Personal/" + UserName() + "/Kalvo.KVD")});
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
    EXPECT_EQ(Reg(home, "PublicSystem", "Completed"), "False");
    {
        Recorder kalvo(home);
        EXPECT_TRUE(kalvo.WaitFor("前回、あなた又は他のユーザーの使用時にｼｽﾃﾑﾀﾞｳﾝ(異常終了)しています。", 20))
            << kalvo.Journal();
        EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0);
    }
    EXPECT_EQ(Reg(home, "PublicSystem", "StartingTimes"), "2");
    EXPECT_EQ(Reg(home, "PublicSystem", "EndingTimes"), "1");
}

TEST(RecorderProcess, ASecondCopyForTheSameFolderEndsAtOnce)
{
    TempFolder home;
    Recorder first(home);
    ASSERT_TRUE(first.WaitFor("に新規エントリしました。", 20));
    auto second = RunCommand(KALVO_PATH, {}, {"KALVORA_HOME=" + home.Path(), "QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(first.Stop(SIGTERM, 15), 0);
}
