#include "platform/DdeEndpoint.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace kalvora;
using kalvora::test::CommandResult;
using kalvora::test::RunCtl;
using kalvora::test::TempFolder;
using kalvora::test::WriteBytes;

namespace {

int BindAt(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Stands in for the recorder for one conversation: takes one line, then answers with
// `reply` or, without one, hangs up unanswered.
class OneShotServer {
public:
    OneShotServer(const std::string& path, std::optional<std::string> reply) : m_fd(BindAt(path))
    {
        ::listen(m_fd, 1);
        m_thread = std::thread([this, reply = std::move(reply)] {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return;
            const int peer = ::accept(m_fd, nullptr, nullptr);
            char c = 0;
            while (::recv(peer, &c, 1, 0) == 1 && c != '\n')
                m_heard += c;
            if (reply)
                (void)::send(peer, reply->data(), reply->size(), MSG_NOSIGNAL);
            ::close(peer);
        });
    }
    ~OneShotServer()
    {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }
    // Only after the conversation: joins the server.
    std::string Heard()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_heard;
    }

private:
    int m_fd;
    std::string m_heard;
    std::thread m_thread;
};

class CtlDdeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            m_oldRuntime = old;
        ::setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_oldRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    CommandResult Dde(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{"dde"};
        all.insert(all.end(), args.begin(), args.end());
        return RunCtl(m_home.Path(), all);
    }
    std::string SocketPath()
    {
        EXPECT_TRUE(PrepareDdeSocketFolder(DdeSocketFolder()));
        return DdeSocketPath(m_home.Path());
    }
    // One line "kalvoctl: ..." on stderr, nothing on stdout, a non-zero status.
    static void ExpectFailure(const CommandResult& r, const std::string& part)
    {
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("kalvoctl: ")) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }

    std::optional<std::string> m_oldRuntime;
    TempFolder m_runtime;
    TempFolder m_home;
};

} // namespace

TEST_F(CtlDdeTest, AMissingServerIsAClearError)
{
    // No socket folder yet; then a folder without the socket; then a socket nobody listens on.
    ExpectFailure(Dde({"request"}), "Kalvora が動いていません");
    const std::string path = SocketPath();
    ExpectFailure(Dde({"poke", "writepublic"}), "Kalvora が動いていません");
    const int stale = BindAt(path);
    ASSERT_GE(stale, 0);
    ::close(stale);
    ExpectFailure(Dde({"request"}), "Kalvora が動いていません");
    ExpectFailure(Dde({"poke", "writepublic"}), m_home.Path());
}

TEST_F(CtlDdeTest, WrongArgumentsShowTheUsage)
{
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"poke"}, {"poke", "a", "b"}, {"request", "x"}, {"peek"}})
        ExpectFailure(Dde(args), "使い方: kalvoctl dde");
}

TEST_F(CtlDdeTest, PokeAndRequestTalkTheProtocol)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> reply;
        const char* sent;
        int status;
        const char* out;
    } cases[] = {
        {{"request"}, "PleaseMessage\n", "REQUEST DDESource", 0, "PleaseMessage\n"},
        {{"poke", "WritePublic"}, "OK\n", "POKE DDESource WritePublic", 0, ""},
        {{"poke", "SystemDown"}, std::nullopt, "POKE DDESource SystemDown", 0, ""},
        {{"poke", "writepublic"}, std::nullopt, "POKE DDESource writepublic", 1, ""},
        {{"poke", "x"}, "ERROR unknown item\n", "POKE DDESource x", 1, ""},
    };
    for (const auto& c : cases) {
        OneShotServer server(SocketPath(), c.reply);
        const CommandResult r = Dde(c.args);
        EXPECT_EQ(server.Heard(), c.sent);
        EXPECT_EQ(r.status, c.status) << c.sent << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.sent;
        if (c.status != 0)
            ExpectFailure(r, "kalvoctl: Kalvora が");
        ::unlink(DdeSocketPath(m_home.Path()).c_str());
    }
}
