#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QObject>

#include <cstddef>
#include <string>

class QSocketNotifier;

namespace kalvora {

// A listening local stream socket on the event loop. Ours rather than Qt Network's, whose
// library and its Kerberos and proxy dependencies stayed mapped for the whole run (1.3 MiB)
// for this one socket.
class UnixListener final : public QObject {
    Q_OBJECT

public:
    explicit UnixListener(QObject* parent = nullptr);
    ~UnixListener() override;
    UnixListener(const UnixListener&) = delete;
    UnixListener& operator=(const UnixListener&) = delete;

    // Makes the socket file at `path` (which must not exist) and listens on it.
    Status Listen(const std::string& path, int backlog);
    // Stops listening and removes the socket file it made.
    void Close();
    bool IsListening() const { return m_fd >= 0; }

    // A connection that is waiting, non-blocking and close-on-exec; -1 when none is.
    int Accept();

signals:
    void NewConnection();

private:
    int m_fd = -1;
    std::string m_path;
    QSocketNotifier* m_notifier = nullptr;
};

// One connected local stream: what arrives is kept up to a limit, what is written goes out as
// the peer takes it. Lines that arrived before the peer left can still be read.
class UnixStream final : public QObject {
    Q_OBJECT

public:
    // Takes over `fd`; keeps at most `readLimit` bytes that were not read yet.
    UnixStream(int fd, std::size_t readLimit, QObject* parent = nullptr);
    ~UnixStream() override;
    UnixStream(const UnixStream&) = delete;
    UnixStream& operator=(const UnixStream&) = delete;

    int Descriptor() const { return m_fd; }
    bool IsConnected() const { return m_fd >= 0 && !m_closing; }

    bool CanReadLine() const { return m_in.contains('\n'); }
    // Up to and including the first line feed, or everything when there is none.
    QByteArray ReadLine();
    std::size_t BytesAvailable() const { return static_cast<std::size_t>(m_in.size()); }

    // Nothing happens once the stream is closing or closed.
    void Write(const QByteArray& bytes);
    // Closes once what was written has gone out; Disconnected follows.
    void DisconnectFromServer();
    // Closes at once, dropping what was not sent; no Disconnected.
    void Abort();

signals:
    void ReadyRead();
    // Once, from the event loop, when the peer left or the stream was disconnected.
    void Disconnected();

private:
    void ReadAvailable();
    void Flush();
    void CloseNow(bool tell);

    int m_fd;
    std::size_t m_readLimit;
    QByteArray m_in;
    QByteArray m_out;
    bool m_closing = false;
    QSocketNotifier* m_reader = nullptr;
    QSocketNotifier* m_writer = nullptr;
};

} // namespace kalvora
