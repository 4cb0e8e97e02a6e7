#include "platform/DdeEndpoint.h"
#include "support/Environment.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kalvora;
using namespace kalvora::test;

namespace {

// A process of ours that listens on the command socket of a program folder, as the recorder
// does, and ends on SIGTERM or ignores it.
class Listener {
public:
    Listener(const std::string& path, bool ignoresTerm)
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::signal(SIGTERM, ignoresTerm ? SIG_IGN : SIG_DFL);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path, sizeof address.sun_path - 1);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(fd, 4) != 0)
                ::_exit(3);
            (void)::write(ready[1], "r", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the listener did not start";
        ::close(ready[0]);
    }
    ~Listener()
    {
        if (m_pid > 0)
            Reap(m_pid, SIGKILL);
    }
    pid_t Pid() const { return m_pid; }
    // How it ended: the signal that ended it, 0 for an exit, -1 while it runs.
    int EndedBy()
    {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return -1;
        m_pid = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

private:
    pid_t m_pid = -1;
};

// A process that takes the folder's lock as a recorder does, then runs as `uid`, listening on
// no socket of ours: another member's recorder in a shared folder.
pid_t HoldTheLockAs(const std::string& home, uid_t uid, gid_t gid)
{
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open((home + "Kalvora.lock").c_str(), O_RDONLY | O_CREAT, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        (void)::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the holder did not start";
    ::close(ready[0]);
    return pid;
}

class CtlStopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_environment.Set("XDG_RUNTIME_DIR", m_runtime.Path());
        ASSERT_TRUE(PrepareDdeSocketFolder(DdeSocketFolder()));
    }

    ScopedEnvironment m_environment;
    TempFolder m_runtime;
    TempFolder m_home;
};

} // namespace

TEST_F(CtlStopTest, EndsTheProcessThatServesTheFolderAndWaitsForIt)
{
    Listener recorder(DdeSocketPath(m_home.Path()), false);
    const auto r = RunCtl(m_home.Path(), {"stop"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Kalvora を終了しました (プロセス " + std::to_string(recorder.Pid()) +
                         "、プログラムフォルダ " + m_home.Path() + ")\n");
    // It has ended before stop returned: a zombie waiting for its parent.
    EXPECT_EQ(recorder.EndedBy(), SIGTERM);
}

TEST_F(CtlStopTest, ARecorderThatDoesNotEndIsATimeOut)
{
    Listener recorder(DdeSocketPath(m_home.Path()), true);
    const auto r = RunCtl(m_home.Path(), {"stop", "--timeout", "1"});
    ExpectCtlFailure(r, "Kalvora (プロセス " + std::to_string(recorder.Pid()) +
                            ") に終了を求めましたが、1 秒たっても終わりません。");
    EXPECT_EQ(recorder.EndedBy(), -1);
}

TEST_F(CtlStopTest, NoRecorderAndWrongArgumentsAreErrors)
{
    ExpectCtlFailure(RunCtl(m_home.Path(), {"stop"}),
                     "Kalvora が動いていません (プログラムフォルダ " + m_home.Path() + ")");
    for (const auto& args : std::vector<std::vector<std::string>>{{"stop", "now"},
                                                                  {"stop", "--timeout"},
                                                                  {"stop", "--timeout", "0"},
                                                                  {"stop", "--timeout", "x"},
                                                                  {"stop", "--timeout", "3601"}})
        ExpectCtlFailure(RunCtl(m_home.Path(), args), "使い方: kalvoctl stop");
}

TEST_F(CtlStopTest, AnotherUsersRecorderInASharedFolderIsNamedNotCalledAbsent)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "needs root and the user nobody to run a holder as another user";
    const pid_t holder = HoldTheLockAs(m_home.Path(), nobody->pw_uid, nobody->pw_gid);
    const std::string told = "このプログラムフォルダは別のユーザー nobody の Kalvora (プロセス " +
                             std::to_string(holder) + ") が使っています。";
    const std::vector<std::vector<std::string>> cases = {
        {"stop"}, {"stop", "--timeout", "1"}, {"dde", "request"}, {"dde", "poke", "writepublic"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const auto r = RunCtl(m_home.Path(), args);
        ExpectCtlFailure(r, told);
        EXPECT_NE(r.err.find(m_home.Path()), std::string::npos) << r.err;
        EXPECT_EQ(r.status, 1);
    }
    Reap(holder, SIGKILL);
    // Once it has ended, nothing runs there any more.
    ExpectCtlFailure(RunCtl(m_home.Path(), {"stop"}), "Kalvora が動いていません");
}

TEST_F(CtlStopTest, OurOwnLockHolderIsNotMistakenForAnotherUser)
{
    const pid_t holder = HoldTheLockAs(m_home.Path(), ::geteuid(), ::getegid());
    ExpectCtlFailure(RunCtl(m_home.Path(), {"stop"}), "Kalvora が動いていません");
    Reap(holder, SIGKILL);
}
