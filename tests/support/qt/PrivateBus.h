#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace kalvora::test {

// Debian's python3-dbusmock lives beside the system's interpreter, not a user's.
inline const QString kPython = QStringLiteral("/usr/bin/python3");

inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
}

// A dbus-daemon of the test's own, in the role of the system or the session bus. Ready() is
// false when it cannot be started, for the test to skip.
class PrivateBus {
public:
    explicit PrivateBus(const QString& name) : m_name(name)
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000) || !WaitUntil([this] { return m_daemon.canReadLine(); }))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, name));
    }
    ~PrivateBus()
    {
        for (auto& mock : m_mocks)
            Stop(*mock);
        m_bus.reset();
        QDBusConnection::disconnectFromBus(m_name);
        Stop(m_daemon);
    }

    bool Ready() const { return m_bus && m_bus->isConnected(); }
    QDBusConnection& Bus() { return *m_bus; }
    const QString& Address() const { return m_address; }

    // A python-dbusmock server on this bus; `system` says which bus it takes this one for.
    QProcess* StartMock(const QStringList& args, bool system, const QString& name)
    {
        auto mock = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(system ? QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS")
                          : QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   m_address);
        mock->setProcessEnvironment(env);
        mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mock->start(kPython, QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + args);
        if (!mock->waitForStarted(5000) ||
            !WaitUntil([&] { return Bus().interface()->isServiceRegistered(name).value(); }))
            return nullptr;
        m_mocks.push_back(std::move(mock));
        return m_mocks.back().get();
    }

    // Takes the bus away while others are connected to it.
    void Kill() { Stop(m_daemon); }

    QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(args);
        return Bus().call(call, QDBus::Block, 5000);
    }

private:
    static void Stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(5000);
    }

    QString m_name;
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_bus;
    std::vector<std::unique_ptr<QProcess>> m_mocks;
};

} // namespace kalvora::test
