#include "shell/UnixSocket.h"

#include <QSocketNotifier>

#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kalvora {

UnixListener::UnixListener(QObject* parent) : QObject(parent) {}

UnixListener::~UnixListener()
{
    Close();
}

Status UnixListener::Listen(const std::string& path, int backlog)
{
    Close();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return Fail(ENAMETOOLONG, "ソケットのパスが長すぎます: " + path);
    path.copy(address.sun_path, sizeof address.sun_path - 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::unexpected(ErrnoError(errno));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(ErrnoError(error));
    }
    if (::listen(fd, backlog) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return std::unexpected(ErrnoError(error));
    }
    m_fd = fd;
    m_path = path;
    m_notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixListener::NewConnection);
    return {};
}

void UnixListener::Close()
{
    if (m_fd < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_path.c_str());
    m_path.clear();
}

int UnixListener::Accept()
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

UnixStream::UnixStream(int fd, std::size_t readLimit, QObject* parent)
    : QObject(parent), m_fd(fd), m_readLimit(readLimit)
{
    m_reader = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    m_writer = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Write, this);
    m_writer->setEnabled(false);
    connect(m_reader, &QSocketNotifier::activated, this, &UnixStream::ReadAvailable);
    connect(m_writer, &QSocketNotifier::activated, this, &UnixStream::Flush);
}

UnixStream::~UnixStream()
{
    CloseNow(false);
}

QByteArray UnixStream::ReadLine()
{
    const qsizetype end = m_in.indexOf('\n');
    const qsizetype length = end < 0 ? m_in.size() : end + 1;
    QByteArray line = m_in.left(length);
    m_in.remove(0, length);
    // Room again for what the peer sends next.
    if (m_fd >= 0 && !m_closing && m_in.size() < static_cast<qsizetype>(m_readLimit))
        m_reader->setEnabled(true);
    return line;
}

void UnixStream::ReadAvailable()
{
    bool arrived = false;
    while (m_fd >= 0 && m_in.size() < static_cast<qsizetype>(m_readLimit)) {
        char buffer[4096];
        const std::size_t room = std::min(sizeof buffer, m_readLimit - BytesAvailable());
        const ssize_t n = ::recv(m_fd, buffer, room, 0);
        if (n > 0) {
            m_in.append(buffer, static_cast<qsizetype>(n));
            arrived = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The peer has gone (or the stream broke): what it sent stays readable.
        CloseNow(true);
        break;
    }
    // Full: nothing more is taken until the reader makes room, as a bounded buffer does.
    if (m_fd >= 0 && m_in.size() >= static_cast<qsizetype>(m_readLimit))
        m_reader->setEnabled(false);
    if (arrived)
        emit ReadyRead();
}

void UnixStream::Write(const QByteArray& bytes)
{
    if (!IsConnected())
        return;
    m_out += bytes;
    Flush();
}

void UnixStream::Flush()
{
    while (m_fd >= 0 && !m_out.isEmpty()) {
        const ssize_t n = ::send(m_fd, m_out.constData(), static_cast<std::size_t>(m_out.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writer->setEnabled(true);
            return;
        }
        m_out.clear();
        CloseNow(true);
        return;
    }
    if (m_fd >= 0)
        m_writer->setEnabled(false);
    if (m_closing)
        CloseNow(true);
}

void UnixStream::DisconnectFromServer()
{
    if (m_fd < 0 || m_closing)
        return;
    m_closing = true;
    m_reader->setEnabled(false);
    Flush();
}

void UnixStream::Abort()
{
    m_out.clear();
    CloseNow(false);
}

void UnixStream::CloseNow(bool tell)
{
    if (m_fd < 0)
        return;
    m_reader->setEnabled(false);
    m_writer->setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    m_closing = false;
    // Queued: whoever is told may delete this stream, which may be in the middle of a call.
    if (tell)
        QMetaObject::invokeMethod(this, &UnixStream::Disconnected, Qt::QueuedConnection);
}

} // namespace kalvora
