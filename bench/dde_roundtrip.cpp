// A newer copy hands over through the command socket: poke "writepublic", wait for "OK", read
// Public.ini. These measure the client's round trip against a server loop that answers as the
// recorder does (peer check, one line, the Public.ini write), on a real socket and file.
#include "platform/DdeEndpoint.h"
#include "platform/FileSystem.h"
#include "storage/IniRecords.h"
#include "storage/TickCounters.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace kalvora;

namespace {

std::string MakeTempFolder()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kalvora-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern + "/";
}

class EchoRecorder {
public:
    EchoRecorder() : m_runtime(MakeTempFolder()), m_home(MakeTempFolder())
    {
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        if (!PrepareDdeSocketFolder(DdeSocketFolder()))
            throw std::runtime_error("socket folder");
        const std::string path = DdeSocketPath(m_home);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(m_listen, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 8) != 0)
            throw std::runtime_error("bind");
        m_thread = std::thread([this] { Run(); });
    }
    ~EchoRecorder()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
        std::error_code ec;
        std::filesystem::remove_all(m_runtime, ec);
        std::filesystem::remove_all(m_home, ec);
    }
    EchoRecorder(const EchoRecorder&) = delete;
    EchoRecorder& operator=(const EchoRecorder&) = delete;

    const std::string& Home() const { return m_home; }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int peer = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer >= 0) {
                Converse(peer);
                ::close(peer);
            }
        }
    }

    void Converse(int peer)
    {
        ucred cred{};
        socklen_t length = sizeof cred;
        if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 ||
            cred.uid != ::geteuid())
            return;
        std::string line;
        char buffer[512];
        for (;;) {
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0)
                return; // the client hung up: the conversation is over
            line.append(buffer, static_cast<std::size_t>(n));
            for (auto end = line.find('\n'); end != std::string::npos; end = line.find('\n')) {
                const std::string request = line.substr(0, end);
                line.erase(0, end + 1);
                std::string answer = "ERROR unknown command\n";
                if (request == "POKE DDESource writepublic") {
                    ++m_counters.SecondInTime;
                    (void)WritePublic(PosixFiles(), m_home, m_counters);
                    m_item = "False";
                    answer = "OK\n";
                } else if (request == "REQUEST DDESource") {
                    answer = m_item + "\n";
                }
                (void)::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
        }
    }

    std::string m_runtime;
    std::string m_home;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    TickCounters m_counters;
    std::string m_item = "PleaseMessage";
};

// Connect, poke, the server writes Public.ini, "OK", hang up.
void BM_PokeWritePublic(benchmark::State& state)
{
    EchoRecorder server;
    for (auto _ : state) {
        auto answer = DdePoke(server.Home(), "writepublic");
        if (!answer)
            state.SkipWithError(answer.error().description.c_str());
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_PokeWritePublic)->Unit(benchmark::kMicrosecond);

// The conversation alone, without the file.
void BM_RequestItem(benchmark::State& state)
{
    EchoRecorder server;
    for (auto _ : state) {
        auto item = DdeRequest(server.Home());
        if (!item)
            state.SkipWithError(item.error().description.c_str());
        benchmark::DoNotOptimize(item);
    }
}
BENCHMARK(BM_RequestItem)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
