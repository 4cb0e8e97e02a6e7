#include "shell/DdeServer.h"

#include "base/AsciiText.h"
#include "platform/DdeEndpoint.h"
#include "platform/SingleInstance.h"

#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

namespace kalvora {
namespace {

bool SameUser(qintptr descriptor)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) ==
               0 &&
           peer.uid == ::geteuid();
}

bool IsOurItem(std::string_view item)
{
    return EqualsIgnoringAsciiCase(item, kDdeItem);
}

// A peer that has gone gets nothing, so its unread lines can still run after it left.
void Reply(QLocalSocket& socket, std::string_view line)
{
    if (socket.state() != QLocalSocket::ConnectedState)
        return;
    QByteArray bytes(line.data(), static_cast<qsizetype>(line.size()));
    bytes += '\n';
    socket.write(bytes);
}

} // namespace

struct DdeServer::Conversation {
    QLocalSocket* socket = nullptr;
    QTimer idle;
    bool closed = false; // the peer has gone; lines it sent before may still wait
};

DdeServer::DdeServer(DdeCommands& commands, QObject* parent) : QObject(parent), m_commands(commands)
{
    connect(&m_server, &QLocalServer::newConnection, this, &DdeServer::AcceptPending);
}

DdeServer::~DdeServer()
{
    Close();
}

Status DdeServer::Listen(const SingleInstance& instance, const std::string& programFolder)
{
    if (instance.Role() != InstanceRole::First)
        return Fail(EBUSY, "別の Kalvora がこのプログラムフォルダで動いています。");
    Close();

    const std::string folder = DdeSocketFolder();
    if (auto prepared = PrepareDdeSocketFolder(folder); !prepared)
        return prepared;
    const std::string path = folder + DdeSocketName(programFolder);
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        return Fail(ENAMETOOLONG, "ソケットのパスが長すぎます: " + path);

    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return Fail(EEXIST, "ソケットの場所に別のファイルがあります: " + path);
        if (::unlink(path.c_str()) != 0)
            return std::unexpected(ErrnoError(errno));
    } else if (errno != ENOENT) {
        return std::unexpected(ErrnoError(errno));
    }

    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(kMaxConversations);
    if (!m_server.listen(QString::fromStdString(path)))
        return Fail(EADDRNOTAVAIL, "ソケットを開けません: " + path + " (" +
                                       m_server.errorString().toStdString() + ")");

    // Qt leaves the socket 0700; a socket needs no execute bit, and we trust only what we see.
    int error = 0;
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0)
        error = errno;
    else if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0600)
        error = EPERM;
    if (error != 0) {
        m_server.close();
        return Fail(error, "ソケットを 0600 にできません: " + path);
    }
    m_path = path;
    return {};
}

void DdeServer::Close()
{
    for (auto& c : m_conversations) {
        c->socket->disconnect(this);
        c->socket->abort();
        delete c->socket;
        m_commands.ConversationClosed();
    }
    m_conversations.clear();
    if (m_server.isListening())
        m_server.close(); // also removes the socket file
    m_path.clear();
}

void DdeServer::AcceptPending()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (!SameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_conversations.size() >= static_cast<std::size_t>(kMaxConversations)) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            Reply(*socket, "ERROR too many conversations");
            socket->disconnectFromServer();
            continue;
        }

        // Bounded, so a client that never ends its line cannot make us buffer without limit.
        socket->setReadBufferSize(static_cast<qint64>(kDdeMaxLine));
        auto conversation = std::make_unique<Conversation>();
        Conversation& c = *conversation;
        c.socket = socket;
        c.idle.setSingleShot(true);
        c.idle.setInterval(kIdleTimeoutMs);
        connect(&c.idle, &QTimer::timeout, socket, &QLocalSocket::disconnectFromServer);
        connect(socket, &QLocalSocket::readyRead, this, [this, &c] { Serve(c); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Closed(socket); });
        m_conversations.push_back(std::move(conversation));
        c.idle.start();
        Serve(c);
    }
}

void DdeServer::Serve(Conversation& c)
{
    QLocalSocket& socket = *c.socket;
    // While a command runs, further lines wait their turn, as they would behind a busy form.
    while (!m_commands.Busy() && socket.canReadLine()) {
        QByteArray line = socket.readLine();
        if (line.size() > static_cast<qsizetype>(kDdeMaxLine)) {
            Reply(socket, "ERROR line too long");
            socket.disconnectFromServer();
            return;
        }
        c.idle.start();
        Handle(c, std::move(line));
    }
    if (!socket.canReadLine() && socket.bytesAvailable() >= static_cast<qint64>(kDdeMaxLine)) {
        Reply(socket, "ERROR line too long");
        socket.disconnectFromServer();
    }
}

void DdeServer::ServeAll()
{
    std::vector<QLocalSocket*> drained;
    for (std::size_t i = 0; i < m_conversations.size(); ++i) {
        Conversation& c = *m_conversations[i];
        Serve(c);
        if (c.closed && !c.socket->canReadLine())
            drained.push_back(c.socket);
    }
    for (QLocalSocket* socket : drained)
        Forget(socket);
}

void DdeServer::Handle(Conversation& c, QByteArray line)
{
    QLocalSocket& socket = *c.socket;
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    if (!line.isValidUtf8()) {
        Reply(socket, "ERROR not UTF-8");
        return;
    }
    const std::string text = line.toStdString();
    const std::string_view view = text;
    const auto space = view.find(' ');
    const std::string_view verb = view.substr(0, space);
    const std::string_view rest =
        space == std::string_view::npos ? std::string_view() : view.substr(space + 1);

    if (verb == "REQUEST") {
        if (!IsOurItem(rest)) {
            Reply(socket, "ERROR unknown item");
            return;
        }
        Reply(socket, m_commands.Item());
        return;
    }
    if (verb == "POKE") {
        const auto gap = rest.find(' ');
        const std::string_view item = rest.substr(0, gap);
        if (!IsOurItem(item)) {
            Reply(socket, "ERROR unknown item");
            return;
        }
        const std::string value(gap == std::string_view::npos ? std::string_view()
                                                              : rest.substr(gap + 1));
        m_commands.Poke(value, [this, peer = QPointer<QLocalSocket>(&socket)] {
            if (peer)
                Reply(*peer, "OK");
            // A command that waited leaves lines of other conversations to be served.
            QMetaObject::invokeMethod(this, &DdeServer::ServeAll, Qt::QueuedConnection);
        });
        return;
    }
    Reply(socket, "ERROR unknown command");
}

void DdeServer::Closed(QLocalSocket* socket)
{
    const auto it = std::find_if(m_conversations.begin(), m_conversations.end(),
                                 [socket](const auto& c) { return c->socket == socket; });
    if (it == m_conversations.end())
        return;
    Conversation& c = **it;
    c.closed = true;
    c.idle.stop();
    // A client may poke and go without waiting for the answer; its command still runs.
    Serve(c);
    if (!socket->canReadLine())
        Forget(socket);
}

void DdeServer::Forget(QLocalSocket* socket)
{
    const auto it = std::find_if(m_conversations.begin(), m_conversations.end(),
                                 [socket](const auto& c) { return c->socket == socket; });
    if (it == m_conversations.end())
        return;
    socket->disconnect(this);
    socket->deleteLater();
    m_conversations.erase(it);
    m_commands.ConversationClosed();
}

DdeCommands::Scheduler QtScheduler(QObject& context)
{
    return [&context](int ms, std::function<void()> then) {
        QTimer::singleShot(ms, &context, std::move(then));
    };
}

} // namespace kalvora
