#include "shell/DdeServer.h"

#include "platform/DdeEndpoint.h"
#include "platform/DdeProtocol.h"
#include "platform/SingleInstance.h"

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

bool SameUser(int descriptor)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::geteuid();
}

// A peer that has gone gets nothing, so its unread lines can still run after it left.
void Reply(UnixStream& socket, std::string_view line)
{
    if (!socket.IsConnected())
        return;
    QByteArray bytes(line.data(), static_cast<qsizetype>(line.size()));
    bytes += '\n';
    socket.Write(bytes);
}

} // namespace

struct DdeServer::Conversation {
    UnixStream* socket = nullptr;
    QTimer idle;
    bool closed = false; // the peer has gone; lines it sent before may still wait
};

DdeServer::DdeServer(DdeCommands& commands, QObject* parent) : QObject(parent), m_commands(commands)
{
    connect(&m_server, &UnixListener::NewConnection, this, &DdeServer::AcceptPending);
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

    if (auto listening = m_server.Listen(path, kMaxConversations); !listening)
        return Fail(listening.error().code,
                    "ソケットを開けません: " + path + " (" + listening.error().description + ")");

    // Only we may connect (the folder is ours alone as well); a socket needs no execute bit,
    // and we trust only what we see.
    int error = 0;
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0)
        error = errno;
    else if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0600)
        error = EPERM;
    if (error != 0) {
        m_server.Close();
        return Fail(error, "ソケットを 0600 にできません: " + path);
    }
    m_path = path;
    return {};
}

void DdeServer::Close()
{
    for (auto& c : m_conversations) {
        c->socket->disconnect(this);
        c->socket->Abort();
        delete c->socket;
        m_commands.ConversationClosed();
    }
    m_conversations.clear();
    m_server.Close(); // also removes the socket file
    m_path.clear();
}

void DdeServer::AcceptPending()
{
    for (int fd = m_server.Accept(); fd >= 0; fd = m_server.Accept()) {
        if (!SameUser(fd)) {
            ::close(fd);
            continue;
        }
        // Bounded, so a client that never ends its line cannot make us buffer without limit.
        auto* socket = new UnixStream(fd, kDdeMaxLine);
        if (m_conversations.size() >= static_cast<std::size_t>(kMaxConversations)) {
            connect(socket, &UnixStream::Disconnected, socket, &QObject::deleteLater);
            Reply(*socket, "ERROR too many conversations");
            socket->DisconnectFromServer();
            continue;
        }

        auto conversation = std::make_unique<Conversation>();
        Conversation& c = *conversation;
        c.socket = socket;
        c.idle.setSingleShot(true);
        c.idle.setInterval(kIdleTimeoutMs);
        connect(&c.idle, &QTimer::timeout, socket, &UnixStream::DisconnectFromServer);
        connect(socket, &UnixStream::ReadyRead, this, [this, &c] { Serve(c); });
        connect(socket, &UnixStream::Disconnected, this, [this, socket] { Closed(socket); });
        m_conversations.push_back(std::move(conversation));
        c.idle.start();
        Serve(c);
    }
}

void DdeServer::Serve(Conversation& c)
{
    UnixStream& socket = *c.socket;
    // While a command runs, further lines wait their turn, as they would behind a busy form.
    while (!m_commands.Busy() && socket.CanReadLine()) {
        QByteArray line = socket.ReadLine();
        if (line.size() > static_cast<qsizetype>(kDdeMaxLine)) {
            Reply(socket, "ERROR line too long");
            socket.DisconnectFromServer();
            return;
        }
        c.idle.start();
        Handle(c, line);
    }
    if (!socket.CanReadLine() && socket.BytesAvailable() >= kDdeMaxLine) {
        Reply(socket, "ERROR line too long");
        socket.DisconnectFromServer();
    }
}

void DdeServer::ServeAll()
{
    std::vector<UnixStream*> drained;
    for (std::size_t i = 0; i < m_conversations.size(); ++i) {
        Conversation& c = *m_conversations[i];
        Serve(c);
        if (c.closed && !c.socket->CanReadLine())
            drained.push_back(c.socket);
    }
    for (UnixStream* socket : drained)
        Forget(socket);
}

void DdeServer::Handle(Conversation& c, const QByteArray& line)
{
    UnixStream& socket = *c.socket;
    const DdeLine parsed =
        ParseDdeLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    switch (parsed.verb) {
    case DdeLine::Verb::Refused: Reply(socket, parsed.text); return;
    case DdeLine::Verb::Request: Reply(socket, m_commands.Item()); return;
    case DdeLine::Verb::Poke:
        m_commands.Poke(parsed.text, [this, peer = QPointer<UnixStream>(&socket)] {
            if (peer)
                Reply(*peer, "OK");
            // A command that waited leaves lines of other conversations to be served.
            QMetaObject::invokeMethod(this, &DdeServer::ServeAll, Qt::QueuedConnection);
        });
        return;
    }
}

void DdeServer::Closed(UnixStream* socket)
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
    if (!socket->CanReadLine())
        Forget(socket);
}

void DdeServer::Forget(UnixStream* socket)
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
