#pragma once

#include "base/Error.h"
#include "recorder/DdeCommands.h"

#include "shell/UnixSocket.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace kalvora {

class SingleInstance;

// The recorder's command server on a local socket: one conversation per connection, UTF-8
// lines "POKE <item> <text>" (answered "OK" once the command has run) and "REQUEST <item>"
// (answered with the item's text). Only our own user gets an answer.
class DdeServer final : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxConversations = 8;
    static constexpr int kIdleTimeoutMs = 60000;

    explicit DdeServer(DdeCommands& commands, QObject* parent = nullptr);
    ~DdeServer() override;
    DdeServer(const DdeServer&) = delete;
    DdeServer& operator=(const DdeServer&) = delete;

    // Only the holder of the program folder's instance lock listens: holding it is what makes
    // a socket found in our place a leftover of a copy that died, which we may replace.
    Status Listen(const SingleInstance& instance, const std::string& programFolder);
    void Close();
    bool IsListening() const { return m_server.IsListening(); }
    const std::string& SocketPath() const { return m_path; }

private:
    struct Conversation;

    void AcceptPending();
    void Serve(Conversation& conversation);
    void ServeAll();
    void Handle(Conversation& conversation, const QByteArray& line);
    void Closed(UnixStream* socket);
    void Forget(UnixStream* socket);

    DdeCommands& m_commands;
    UnixListener m_server;
    std::string m_path;
    std::vector<std::unique_ptr<Conversation>> m_conversations;
};

// Runs the commands' waits on the event loop of `context`.
DdeCommands::Scheduler QtScheduler(QObject& context);

} // namespace kalvora
