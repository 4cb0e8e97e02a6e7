#include "shell/Journal.h"

#include <QCoreApplication>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace kalvora {
namespace {

constexpr long kLater = 0;
constexpr long kGone = -1;
constexpr long kLineFailed = -2;

bool ReaderGone(int error)
{
    return error == EPIPE || error == EBADF || error == EIO || error == ENXIO ||
           error == ECONNRESET || error == ENOTCONN || error == EINVAL;
}

} // namespace

Journal::Journal(int fd)
{
    Open(fd);
}

Journal::~Journal()
{
    Flush();
    if (m_ownFd)
        ::close(m_fd);
}

void Journal::Open(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        m_closed = true; // nothing there to write to
        return;
    }
    m_fd = fd;
    if (S_ISSOCK(info.st_mode)) {
        m_mode = Mode::Send;
        return;
    }
    if (!S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode))
        return; // a file takes every line at once
    // A pipe or a terminal of our own opening: O_NONBLOCK on the shared description would
    // reach the shell that started us and every program we start.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
        m_fd = own;
        m_ownFd = true;
    } else if (errno == ENXIO) {
        m_closed = true; // a pipe whose reader is gone already
    } else {
        m_mode = Mode::PollFirst;
    }
}

void Journal::Write(std::string_view line)
{
    if (m_closed || (!m_pending.empty() && m_pendingBytes + line.size() + 1 > kPendingLimit)) {
        ++m_dropped;
        return;
    }
    std::string text(line);
    text += '\n';
    m_pendingBytes += text.size();
    m_pending.push_back(std::move(text));
    if (m_flushQueued)
        return;
    if (QCoreApplication::instance() == nullptr) {
        Flush();
        return;
    }
    // After the event that showed the line, whatever it is in the middle of.
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &Journal::Flush, Qt::QueuedConnection);
}

void Journal::Flush()
{
    m_flushQueued = false;
    while (!m_pending.empty() && !m_closed) {
        const std::string& first = m_pending.front();
        const long written =
            WriteSome(first.data() + m_writtenOfFirst, first.size() - m_writtenOfFirst);
        if (written == kLater)
            return; // the next line tries again
        if (written == kGone) {
            m_closed = true;
            Drop(m_pending.size());
            if (m_ownFd)
                ::close(m_fd);
            m_ownFd = false;
            m_fd = -1;
            return;
        }
        if (written == kLineFailed)
            ++m_dropped;
        else if ((m_writtenOfFirst += static_cast<std::size_t>(written)) < first.size())
            continue;
        m_pendingBytes -= first.size();
        m_pending.pop_front();
        m_writtenOfFirst = 0;
    }
}

void Journal::Finish()
{
    Flush();
    Drop(m_pending.size());
}

void Journal::Drop(std::size_t lines)
{
    m_dropped += lines;
    m_pending.clear();
    m_pendingBytes = 0;
    m_writtenOfFirst = 0;
}

long Journal::WriteSome(const char* data, std::size_t size)
{
    for (;;) {
        ssize_t written = -1;
        switch (m_mode) {
        case Mode::Write: written = ::write(m_fd, data, size); break;
        case Mode::Send:
            written = ::send(m_fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (written < 0 && errno == ENOTSOCK) {
                m_mode = Mode::PollFirst;
                continue;
            }
            break;
        case Mode::PollFirst: {
            // Room for PIPE_BUF bytes at least: a write of no more does not wait.
            pollfd ready{m_fd, POLLOUT, 0};
            const int polled = ::poll(&ready, 1, 0);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0)
                return kLater;
            if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                return kGone;
            written = ::write(m_fd, data, std::min<std::size_t>(size, PIPE_BUF));
            break;
        }
        }
        if (written >= 0)
            return static_cast<long>(written);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return kLater;
        return ReaderGone(errno) ? kGone : kLineFailed;
    }
}

Journal& StandardOutput()
{
    // Never destroyed: windows that write to it may outlive main's locals.
    static Journal* journal = new Journal(STDOUT_FILENO);
    return *journal;
}

JournalSink StandardOutputJournal()
{
    return [](std::string_view line) { StandardOutput().Write(line); };
}

void ReportDroppedJournalLines()
{
    Journal& out = StandardOutput();
    out.Finish();
    if (out.Dropped() == 0)
        return;
    Journal errors(STDERR_FILENO);
    errors.Write("kalvo: 標準出力に書けなかったメッセージ " + std::to_string(out.Dropped()) +
                 " 行を捨てました。");
    errors.Flush();
}

} // namespace kalvora
