#include "platform/DdeEndpoint.h"

#include "base/Sha256.h"
#include "platform/DdeProtocol.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kalvora {
namespace {

using Clock = std::chrono::steady_clock;

std::string WithoutSlash(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

int RemainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() { Close(); }
    int Get() const { return m_fd; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd;
};

std::unexpected<Error> NotRunning(const std::string& programFolder, int code)
{
    return Fail(code, "Kalvora が動いていません (プログラムフォルダ " + programFolder + ")");
}

std::unexpected<Error> TimedOut()
{
    return Fail(ETIMEDOUT, "Kalvora が時間内に応答しません。");
}

// Waits for `events` on fd; false on time-out.
Result<bool> Wait(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, RemainingMs(deadline));
        if (rc > 0)
            return true;
        if (rc == 0)
            return false;
        if (errno != EINTR)
            return std::unexpected(ErrnoError(errno));
    }
}

Result<Descriptor> Connect(const std::string& programFolder, int timeoutMs)
{
    const std::string path = DdeSocketPath(programFolder);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return Fail(ENAMETOOLONG, "ソケットのパスが長すぎます: " + path);
    path.copy(address.sun_path, path.size());

    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0)
        return std::unexpected(ErrnoError(errno));

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    for (;;) {
        if (::connect(fd.Get(), raw, sizeof address) == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR)
            return NotRunning(programFolder, error);
        // A full backlog refuses at once on a local socket; try again until the deadline.
        if (error == EAGAIN) {
            if (RemainingMs(deadline) == 0)
                return TimedOut();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (error != EINPROGRESS)
            return std::unexpected(ErrnoError(error));
        auto ready = Wait(fd.Get(), POLLOUT, deadline);
        if (!ready)
            return std::unexpected(ready.error());
        if (!*ready)
            return TimedOut();
        int soError = 0;
        socklen_t length = sizeof soError;
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
            return std::unexpected(ErrnoError(errno));
        if (soError != 0)
            return std::unexpected(ErrnoError(soError));
        break;
    }

    // Only our own recorder may answer for us.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return std::unexpected(ErrnoError(errno));
    if (peer.uid != ::geteuid())
        return Fail(EPERM, "ソケットを開いているのは別のユーザーです: " + path);
    return fd;
}

Status SendAll(int fd, std::string_view data, Clock::time_point deadline)
{
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n >= 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EPIPE || errno == ECONNRESET)
            return Fail(kCodeNoAnswer, "Kalvora が応答せずに接続を閉じました。");
        if (errno != EAGAIN)
            return std::unexpected(ErrnoError(errno));
        auto ready = Wait(fd, POLLOUT, deadline);
        if (!ready)
            return std::unexpected(ready.error());
        if (!*ready)
            return TimedOut();
    }
    return {};
}

Result<std::string> ReadLine(int fd, Clock::time_point deadline)
{
    // One line is all a conversation of ours reads, so reading past it loses nothing.
    std::string line;
    char buffer[512];
    for (;;) {
        if (const auto end = line.find('\n'); end != std::string::npos) {
            line.resize(end);
            break;
        }
        if (line.size() > kDdeMaxLine)
            return Fail(EPROTO, "Kalvora の応答が長すぎます。");
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            line.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0)
            return Fail(kCodeNoAnswer, "Kalvora が応答せずに接続を閉じました。");
        if (errno == EINTR)
            continue;
        if (errno == ECONNRESET)
            return Fail(kCodeNoAnswer, "Kalvora が応答せずに接続を閉じました。");
        if (errno != EAGAIN)
            return std::unexpected(ErrnoError(errno));
        auto ready = Wait(fd, POLLIN, deadline);
        if (!ready)
            return std::unexpected(ready.error());
        if (!*ready)
            return TimedOut();
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.starts_with("ERROR"))
        return Fail(EPROTO, "Kalvora が拒否しました: " + line);
    return line;
}

// Glibc 2.36 declares these without C linkage, so they are called by number.
int OpenProcessHandle(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U));
}

int SignalThrough(int handle, int signal)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0U));
}

// Whether the process has ended (a zombie counts: it is its parent's to reap).
bool HasEnded(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE* stat = std::fopen(path, "re");
    if (stat == nullptr)
        return errno == ENOENT;
    char text[512] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    // "pid (name) S ...": the state follows the last ")", since the name may hold one.
    const std::string_view line(text, n);
    const auto close = line.rfind(") ");
    return close != std::string_view::npos && close + 2 < line.size() &&
           (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

Result<std::string> Converse(const std::string& programFolder, const std::string& request,
                             int answerTimeoutMs)
{
    auto fd = Connect(programFolder, kDdeConnectTimeoutMs);
    if (!fd)
        return std::unexpected(fd.error());
    const auto deadline = Clock::now() + std::chrono::milliseconds(answerTimeoutMs);
    if (auto sent = SendAll(fd->Get(), request, deadline); !sent)
        return std::unexpected(sent.error());
    return ReadLine(fd->Get(), deadline);
}

} // namespace

std::string DdeSocketFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return WithoutSlash(runtime) + "/kalvora/";
    return "/tmp/kalvora-" + std::to_string(::geteuid()) + "/";
}

Status PrepareDdeSocketFolder(const std::string& folder)
{
    const std::string path = WithoutSlash(folder);
    if (::mkdir(path.c_str(), 0700) == 0) {
        // The umask may have taken more than we asked for; we need exactly 0700.
        if (::chmod(path.c_str(), 0700) != 0)
            return std::unexpected(ErrnoError(errno));
    } else if (errno != EEXIST) {
        return std::unexpected(ErrnoError(errno));
    }

    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::unexpected(ErrnoError(errno));
    if (S_ISLNK(st.st_mode))
        return Fail(ELOOP, "ソケットのフォルダがシンボリックリンクです: " + path);
    if (!S_ISDIR(st.st_mode))
        return Fail(ENOTDIR, "ソケットのフォルダがフォルダではありません: " + path);
    if (st.st_uid != ::geteuid())
        return Fail(EPERM, "ソケットのフォルダの持ち主が別のユーザーです: " + path);
    if ((st.st_mode & 077) != 0)
        return Fail(EACCES, "ソケットのフォルダを他のユーザーが使えます: " + path);
    return {};
}

std::string DdeSocketName(const std::string& programFolder)
{
    std::string folder = programFolder;
    if (char* real = ::realpath(programFolder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    if (folder.empty() || folder.back() != '/')
        folder += '/';

    const auto digest = Sha256(folder);

    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = std::string(kDdeApplication) + "." + std::string(kDdeTopic) + ".";
    for (std::size_t i = 0; i < 8; ++i) {
        name += kHex[digest[i] >> 4];
        name += kHex[digest[i] & 0x0F];
    }
    return name;
}

std::string DdeSocketPath(const std::string& programFolder)
{
    return DdeSocketFolder() + DdeSocketName(programFolder);
}

Result<std::string> DdePoke(const std::string& programFolder, const std::string& text,
                            int answerTimeoutMs)
{
    if (text.find_first_of("\r\n") != std::string::npos)
        return Fail(EINVAL, "改行を含むテキストは送れません。");
    const std::string request = DdePokeLine(text);
    if (request.size() > kDdeMaxLine)
        return Fail(EMSGSIZE, "テキストが長すぎます。");
    return Converse(programFolder, request, answerTimeoutMs);
}

Result<std::string> DdeRequest(const std::string& programFolder, int answerTimeoutMs)
{
    return Converse(programFolder, DdeRequestLine(), answerTimeoutMs);
}

Result<int> DdeStopServer(const std::string& programFolder, int timeoutMs)
{
    auto socket = Connect(programFolder, kDdeConnectTimeoutMs);
    if (!socket)
        return std::unexpected(socket.error());
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(socket->Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return std::unexpected(ErrnoError(errno));
    if (peer.pid <= 0)
        return Fail(ESRCH,
                    "ソケットを開いているプロセスが分かりません: " + DdeSocketPath(programFolder));
    const pid_t pid = peer.pid;

    // A process handle cannot come to mean another process. The listener holds our pending
    // connection open while it lives, so one that is still open proves the handle is its own.
    Descriptor handle(OpenProcessHandle(pid));
    pollfd connection{socket->Get(), POLLIN, 0};
    if (::poll(&connection, 1, 0) > 0 && (connection.revents & (POLLHUP | POLLERR)) != 0)
        return pid; // it ended on its own just now
    const int sent =
        handle.Get() >= 0 ? SignalThrough(handle.Get(), SIGTERM) : ::kill(pid, SIGTERM);
    if (sent != 0)
        return errno == ESRCH ? Result<int>(pid) : std::unexpected(ErrnoError(errno));
    socket->Close(); // nothing more to say; the recorder need not wait for us

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (handle.Get() >= 0) {
            auto ended = Wait(handle.Get(), POLLIN, deadline);
            if (!ended)
                return std::unexpected(ended.error());
            if (*ended)
                return pid;
        } else if (HasEnded(pid)) {
            return pid;
        }
        if (RemainingMs(deadline) == 0)
            return Fail(ETIMEDOUT,
                        "Kalvora (プロセス " + std::to_string(pid) + ") に終了を求めましたが、" +
                            std::to_string((timeoutMs + 999) / 1000) + " 秒たっても終わりません。");
        if (handle.Get() < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace kalvora
