#include "platform/DdeEndpoint.h"
#include "support/Environment.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace kalvora;
using kalvora::test::CommandResult;
using kalvora::test::ExpectCtlFailure;
using kalvora::test::RunCtl;
using kalvora::test::ScopedEnvironment;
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
    void SetUp() override { m_environment.Set("XDG_RUNTIME_DIR", m_runtime.Path()); }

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

    ScopedEnvironment m_environment;
    TempFolder m_runtime;
    TempFolder m_home;
};

} // namespace

TEST_F(CtlDdeTest, AMissingServerIsAClearError)
{
    // No socket folder yet; then a folder without the socket; then a socket nobody listens on.
    ExpectCtlFailure(Dde({"request"}), "Kalvora が動いていません");
    const std::string path = SocketPath();
    ExpectCtlFailure(Dde({"poke", "writepublic"}), "Kalvora が動いていません");
    const int stale = BindAt(path);
    ASSERT_GE(stale, 0);
    ::close(stale);
    ExpectCtlFailure(Dde({"request"}), "Kalvora が動いていません");
    ExpectCtlFailure(Dde({"poke", "writepublic"}), m_home.Path());
}

TEST_F(CtlDdeTest, WrongArgumentsShowTheUsage)
{
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"poke"}, {"poke", "a", "b"}, {"request", "x"}, {"peek"}})
        ExpectCtlFailure(Dde(args), "使い方: kalvoctl dde");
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
            ExpectCtlFailure(r, "kalvoctl: Kalvora が");
        ::unlink(DdeSocketPath(m_home.Path()).c_str());
    }
}
