#include "shell/DdeServer.h"

#include "platform/DdeEndpoint.h"
#include "platform/SingleInstance.h"
#include "recorder/Startup.h"
#include "support/Environment.h"
#include "support/RecorderFixture.h"

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <future>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace kalvora;
using namespace kalvora::test;
using namespace std::chrono_literals;

namespace {

// The clients block, so they run on a thread while this one serves.
template <typename F> auto Serving(F f) -> decltype(f())
{
    auto future = std::async(std::launch::async, std::move(f));
    while (future.wait_for(1ms) != std::future_status::ready)
        QCoreApplication::processEvents();
    return future.get();
}

void ServeFor(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
}

int ConnectTo(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Heard {
    std::vector<std::string> lines;
    bool closed = false; // the server ended the conversation
};

// Reads `count` lines, or everything until the server closes when `untilClosed`.
Heard HearOn(int fd, std::size_t count, bool untilClosed)
{
    Heard heard;
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (untilClosed || heard.lines.size() < count) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[8192];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            heard.closed = true;
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            heard.lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    return heard;
}

// One conversation: connects, sends, listens, hangs up.
Heard Talk(const std::string& path, const std::string& send, std::size_t count,
           bool untilClosed = false)
{
    const int fd = ConnectTo(path);
    if (fd < 0)
        return {};
    (void)::send(fd, send.data(), send.size(), MSG_NOSIGNAL);
    Heard heard = HearOn(fd, count, untilClosed);
    ::close(fd);
    return heard;
}

class DdeServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseRuntime(m_runtime);
        auto claim = SingleInstance::Claim(m_world.home.Path());
        ASSERT_TRUE(claim);
        m_instance.emplace(std::move(*claim));
        const auto listening = m_server.Listen(*m_instance, m_world.home.Path());
        ASSERT_TRUE(listening) << listening.error().description;
    }

    void TearDown() override { m_server.Close(); }

    void UseRuntime(const TempFolder& folder)
    {
        m_environment.Set("XDG_RUNTIME_DIR", folder.Path());
    }

    std::string Home() const { return m_world.home.Path(); }
    std::string Socket() const { return m_server.SocketPath(); }

    ScopedEnvironment m_environment;
    TempFolder m_runtime;
    RecorderWorld m_world;
    std::vector<std::pair<int, std::function<void()>>> m_waits; // run by the test
    DdeCommands m_commands{
        m_world.rec(), m_world.host,
        [this](int ms, std::function<void()> then) { m_waits.emplace_back(ms, std::move(then)); },
        [] {}};
    DdeServer m_server{m_commands};
    std::optional<SingleInstance> m_instance;
};

} // namespace

TEST_F(DdeServerTest, APokeIsAnsweredOnceItRanAndARequestGivesTheItem)
{
    m_world.state().Ticks.SecondInTime = 4711;
    const Heard heard = Serving([&] {
        return Talk(Socket(), "REQUEST DDESource\nPOKE DDESource WritePublic\nREQUEST ddesource\n",
                    3);
    });
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"PleaseMessage", "OK", "False"}));
    EXPECT_NE(ReadBytes(m_world.home / "Public.ini").find("SecondInTime=4711"), std::string::npos);

    // The client of the core, one conversation each: the item is idle again after the last.
    const auto poked = Serving([&] { return DdePoke(Home(), "readpublic"); });
    ASSERT_TRUE(poked) << poked.error().description;
    EXPECT_EQ(*poked, "OK");
    for (int i = 0; i < 300 && m_commands.Item() != "PleaseMessage"; ++i)
        ServeFor(10ms);
    EXPECT_EQ(m_commands.Item(), "PleaseMessage");
    const auto item = Serving([&] { return DdeRequest(Home()); });
    ASSERT_TRUE(item) << item.error().description;
    EXPECT_EQ(*item, "PleaseMessage");
}

TEST_F(DdeServerTest, ProtocolErrorsAreAnsweredAndTheConversationGoesOn)
{
    const std::vector<std::string> bad = {
        "HELLO",
        "poke DDESource writepublic",
        "POKE Other writepublic",
        "POKEDDESource writepublic",
        "REQUEST Other",
        "REQUEST",
        "REQUEST DDESource now",
        "POKE DDESource \xff\xfewritepublic",
    };
    std::string send;
    for (const auto& line : bad)
        send += line + "\n";
    send += "REQUEST DDESource\r\n";

    const Heard heard = Serving([&] { return Talk(Socket(), send, bad.size() + 1); });
    ASSERT_EQ(heard.lines.size(), bad.size() + 1);
    for (std::size_t i = 0; i < bad.size(); ++i)
        EXPECT_TRUE(heard.lines[i].starts_with("ERROR ")) << bad[i] << " -> " << heard.lines[i];
    EXPECT_EQ(heard.lines.back(), "PleaseMessage");
    EXPECT_FALSE(Exists(m_world.home / "Public.ini"));
}

TEST_F(DdeServerTest, ALineTooLongIsRefusedAndTheConversationEnds)
{
    const Heard heard =
        Serving([&] { return Talk(Socket(), std::string(kDdeMaxLine + 100, 'x'), 0, true); });
    EXPECT_EQ(heard.lines, std::vector<std::string>{"ERROR line too long"});
    EXPECT_TRUE(heard.closed);

    const Heard longest = Serving([&] {
        return Talk(Socket(), "POKE DDESource " + std::string(kDdeMaxLine - 16, 'x') + "\n", 1);
    });
    EXPECT_EQ(longest.lines, std::vector<std::string>{"OK"});
}

TEST_F(DdeServerTest, AClientThatLeavesRightAfterItsPokeStillHasItRun)
{
    Serving([&] {
        const int fd = ConnectTo(Socket());
        const std::string poke = "POKE DDESource writepublic\n";
        (void)::send(fd, poke.data(), poke.size(), MSG_NOSIGNAL);
        ::close(fd);
    });
    for (int i = 0; i < 300 && !Exists(m_world.home / "Public.ini"); ++i)
        ServeFor(10ms);
    EXPECT_TRUE(Exists(m_world.home / "Public.ini"));
}

TEST_F(DdeServerTest, ReloadPublicAnswersAfterTheWaitAndTheReloadWithoutHoldingTheLoop)
{
    SystemRecord changed = m_world.state().CurrentSystem;
    changed.Time = 515151;
    ASSERT_TRUE(m_world.rec().registry.WriteSystem(changed));

    auto poker = std::async(std::launch::async, [&] {
        return Talk(Socket(), "POKE DDESource reloadpublic\nREQUEST DDESource\n", 2);
    });
    for (int i = 0; i < 300 && m_waits.empty(); ++i)
        ServeFor(10ms);
    ASSERT_EQ(m_waits.size(), 1U);
    EXPECT_EQ(m_waits[0].first, 3000);

    // The loop keeps running meanwhile; a second client waits its turn.
    auto asker = std::async(std::launch::async, [&] { return DdeRequest(Home()); });
    ServeFor(200ms);
    EXPECT_EQ(poker.wait_for(0ms), std::future_status::timeout);
    EXPECT_EQ(asker.wait_for(0ms), std::future_status::timeout);
    EXPECT_NE(m_world.state().CurrentSystem.Time, 515151);

    m_waits[0].second();
    EXPECT_EQ(m_world.state().CurrentSystem.Time, 515151);
    while (poker.wait_for(1ms) != std::future_status::ready ||
           asker.wait_for(1ms) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_EQ(poker.get().lines, (std::vector<std::string>{"OK", "False"}));
    EXPECT_EQ(asker.get().value_or("?"), "False");
}

TEST_F(DdeServerTest, TheSocketIsOurs0600InAFolderOfOurs0700)
{
    struct stat folder {};
    struct stat socket {};
    ASSERT_EQ(::lstat((m_runtime / "kalvora").c_str(), &folder), 0);
    ASSERT_EQ(::lstat(Socket().c_str(), &socket), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 07777, 0700U);
    EXPECT_EQ(folder.st_uid, ::geteuid());
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
    EXPECT_EQ(socket.st_mode & 07777, 0600U);
    EXPECT_EQ(socket.st_uid, ::geteuid());
    EXPECT_EQ(Socket(), m_runtime / "kalvora/" + DdeSocketName(Home()));
    // Another spelling of the same program folder meets the same server.
    EXPECT_EQ(DdeSocketName(Home() + "./"), DdeSocketName(Home()));
    EXPECT_NE(DdeSocketName(Home() + "other/"), DdeSocketName(Home()));
}

TEST_F(DdeServerTest, AnUnsafeSocketFolderIsRefused)
{
    enum class Make { OpenToOthers, Symlink, File, OwnedByOther };
    for (const Make make : {Make::OpenToOthers, Make::Symlink, Make::File, Make::OwnedByOther}) {
        TempFolder runtime;
        const std::string folder = runtime / "kalvora";
        switch (make) {
        case Make::OpenToOthers:
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
            break;
        case Make::Symlink:
            ASSERT_EQ(::mkdir((runtime / "real").c_str(), 0700), 0);
            ASSERT_EQ(::symlink((runtime / "real").c_str(), folder.c_str()), 0);
            break;
        case Make::File: WriteBytes(folder, ""); break;
        case Make::OwnedByOther:
            if (::geteuid() != 0)
                continue;
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
            break;
        }
        UseRuntime(runtime);
        DdeServer other(m_commands);
        const auto listening = other.Listen(*m_instance, Home());
        EXPECT_FALSE(listening) << static_cast<int>(make);
        EXPECT_FALSE(other.IsListening());
        EXPECT_FALSE(Exists(folder + "/" + DdeSocketName(Home())));
    }
}

TEST_F(DdeServerTest, ASecondServerForTheSameFolderCannotTakeOver)
{
    struct stat before {};
    ASSERT_EQ(::stat(Socket().c_str(), &before), 0);

    auto second = SingleInstance::Claim(Home());
    ASSERT_TRUE(second);
    ASSERT_EQ(second->Role(), InstanceRole::Second);
    DdeServer other(m_commands);
    EXPECT_FALSE(other.Listen(*second, Home()));

    struct stat after {};
    ASSERT_EQ(::stat(Socket().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    m_world.state().Ticks.SecondInTime = 99;
    const auto poked = Serving([&] { return DdePoke(Home(), "writepublic"); });
    EXPECT_TRUE(poked);
    EXPECT_NE(ReadBytes(m_world.home / "Public.ini").find("SecondInTime=99"), std::string::npos);
}

TEST_F(DdeServerTest, TheLockHolderReplacesAStaleSocketButNothingElse)
{
    const std::string path = Socket();
    m_server.Close();
    EXPECT_FALSE(Exists(path));
    const auto gone = DdeRequest(Home());
    ASSERT_FALSE(gone);
    EXPECT_NE(gone.error().description.find("動いていません"), std::string::npos);

    // A copy that died leaves its socket file behind.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(Exists(path));
    EXPECT_FALSE(DdeRequest(Home()));
    ASSERT_TRUE(m_server.Listen(*m_instance, Home()));
    const auto item = Serving([&] { return DdeRequest(Home()); });
    EXPECT_EQ(item.value_or("?"), "PleaseMessage");

    m_server.Close();
    WriteBytes(path, "not a socket");
    EXPECT_FALSE(m_server.Listen(*m_instance, Home()));
    EXPECT_EQ(ReadBytes(path), "not a socket");
}

TEST_F(DdeServerTest, ConversationsAreBoundedInNumber)
{
    std::vector<int> open;
    for (int i = 0; i < DdeServer::kMaxConversations; ++i) {
        const int fd = ConnectTo(Socket());
        ASSERT_GE(fd, 0);
        open.push_back(fd);
        const Heard heard = Serving([fd] {
            (void)::send(fd, "REQUEST DDESource\n", 18, MSG_NOSIGNAL);
            return HearOn(fd, 1, false);
        });
        EXPECT_EQ(heard.lines, std::vector<std::string>{"PleaseMessage"});
    }
    const Heard refused = Serving([&] { return Talk(Socket(), "REQUEST DDESource\n", 0, true); });
    EXPECT_EQ(refused.lines, std::vector<std::string>{"ERROR too many conversations"});
    EXPECT_TRUE(refused.closed);

    // A place frees once a conversation ends.
    ::close(open.back());
    open.pop_back();
    Heard again;
    for (int i = 0; i < 100 && again.lines != std::vector<std::string>{"PleaseMessage"}; ++i) {
        ServeFor(10ms);
        again = Serving([&] { return Talk(Socket(), "REQUEST DDESource\n", 1); });
    }
    EXPECT_EQ(again.lines, std::vector<std::string>{"PleaseMessage"});
    for (const int fd : open)
        ::close(fd);
}

TEST_F(DdeServerTest, APeerOfAnotherUserIsClosedUnanswered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to take another uid";
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t other = nobody != nullptr ? nobody->pw_uid : 65534;
    const std::string path = Socket();

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Another effective uid that can still reach the socket, as a slip in the folder's
        // modes would allow: only the peer check stands in the way.
        if (::setresuid(0, other, 0) != 0)
            ::_exit(3);
        ::setfsuid(0);
        const int fd = ConnectTo(path);
        if (fd < 0)
            ::_exit(2);
        (void)::send(fd, "REQUEST DDESource\n", 18, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 3000) <= 0)
            ::_exit(4);
        char c = 0;
        ::_exit(::recv(fd, &c, 1, 0) <= 0 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    for (int i = 0; i < 1000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        ServeFor(10ms);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "setresuid refused";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: no connection, 4: kept open";
    EXPECT_EQ(m_commands.Item(), "PleaseMessage");
}

TEST_F(DdeServerTest, TheClientGivesUpOnAServerThatDoesNotAnswer)
{
    TempFolder otherHome;
    const std::string path = DdeSocketPath(otherHome.Path());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0); // never accepted, never answered

    const auto answer = DdePoke(otherHome.Path(), "writepublic", 300);
    ::close(fd);
    ::unlink(path.c_str());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, ETIMEDOUT);

    EXPECT_EQ(DdePoke(Home(), "two\nlines").error().code, EINVAL);
}
