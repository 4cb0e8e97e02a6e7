#include "platform/qt/SessionLockState.h"

#include "platform/qt/DBusCallLater.h"

#include "platform/TickSecond.h"

#include <QDBusAbstractInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

#include <unistd.h>

namespace kalvora {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogindSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kLockedHint = QStringLiteral("LockedHint");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Declaring a D-Bus signal as a Qt signal of the same name and types lets it be connected
// with a function pointer; the match rule is added on the first connection.
class PropertiesSignals final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    PropertiesSignals(const QString& path, const QDBusConnection& bus)
        : QDBusAbstractInterface(kLogind, path, "org.freedesktop.DBus.Properties", bus, nullptr)
    {
    }
signals:
    void PropertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
};

class ScreenSaverSignals final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    explicit ScreenSaverSignals(const QDBusConnection& bus)
        : QDBusAbstractInterface(kScreenSaver, kScreenSaverPath, "org.freedesktop.ScreenSaver", bus,
                                 nullptr)
    {
    }
signals:
    void ActiveChanged(bool active);
};

} // namespace

SessionLockState::SessionLockState(Clock& clock, QDBusConnection systemBus,
                                   QDBusConnection sessionBus, QObject* parent)
    : QObject(parent), m_clock(clock), m_system(std::move(systemBus)),
      m_session(std::move(sessionBus))
{
    FindSession();
}

SessionLockState::~SessionLockState() = default;

std::vector<LockChange> SessionLockState::TakeChanges()
{
    // A closed bus sends no signal of its own; noticing it costs no round trip.
    if ((m_source == Source::Logind || m_source == Source::ScreenSaver) && !Bus().isConnected())
        Lose();
    return std::exchange(m_changes, {});
}

bool SessionLockState::Known() const
{
    return m_source != Source::None || m_lost;
}

QDBusConnection& SessionLockState::Bus()
{
    return m_source == Source::ScreenSaver ? m_session : m_system;
}

void SessionLockState::FindSession()
{
    if (!m_system.isConnected()) {
        UseScreenSaver();
        return;
    }
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    QDBusMessage call;
    if (!id.isEmpty()) {
        call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager,
                                              QStringLiteral("GetSession"));
        call << id;
    } else {
        call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager,
                                              QStringLiteral("GetSessionByPID"));
        call << static_cast<quint32>(::getpid());
    }
    CallLater(this, m_system, call, [this](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            UseScreenSaver();
            return;
        }
        UseLogind(qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path());
    });
}

void SessionLockState::UseLogind(const QString& sessionPath)
{
    m_sessionPath = sessionPath;
    auto props = std::make_unique<PropertiesSignals>(sessionPath, m_system);
    connect(props.get(), &PropertiesSignals::PropertiesChanged, this,
            [this](const QString& interface, const QVariantMap& changed,
                   const QStringList& invalidated) {
                if (interface != kLogindSession)
                    return;
                if (const auto hint = changed.constFind(kLockedHint); hint != changed.cend())
                    Take(hint->toBool());
                else if (invalidated.contains(kLockedHint))
                    ReadLockedHint();
            });
    m_signals = std::move(props);
    m_watcher = std::make_unique<QDBusServiceWatcher>(kLogind, m_system,
                                                      QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceUnregistered, this,
            &SessionLockState::Lose);
    SetSource(Source::Logind);
    ReadLockedHint();
}

void SessionLockState::ReadLockedHint()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kLogind, m_sessionPath, kProperties, QStringLiteral("Get"));
    call << kLogindSession << kLockedHint;
    CallLater(this, m_system, call, [this](const QDBusMessage& reply) {
        if (m_source != Source::Logind || reply.type() != QDBusMessage::ReplyMessage ||
            reply.arguments().isEmpty())
            return;
        Take(qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool());
    });
}

void SessionLockState::UseScreenSaver()
{
    if (!m_session.isConnected()) {
        SetSource(Source::None);
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kScreenSaver, kScreenSaverPath, kScreenSaver, QStringLiteral("GetActive"));
    CallLater(this, m_session, call, [this](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            SetSource(Source::None);
            return;
        }
        auto saver = std::make_unique<ScreenSaverSignals>(m_session);
        connect(saver.get(), &ScreenSaverSignals::ActiveChanged, this,
                [this](bool active) { Take(active); });
        m_signals = std::move(saver);
        m_watcher = std::make_unique<QDBusServiceWatcher>(
            kScreenSaver, m_session, QDBusServiceWatcher::WatchForUnregistration);
        connect(m_watcher.get(), &QDBusServiceWatcher::serviceUnregistered, this,
                &SessionLockState::Lose);
        SetSource(Source::ScreenSaver);
        Take(reply.arguments().constFirst().toBool());
    });
}

void SessionLockState::Take(bool locked, LockChange::Cause cause)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    m_changes.push_back({locked, TickSecond(m_clock), cause});
    emit Changed();
}

// Nothing tells us any more when the lock ends, so it is taken as ended now. Without logind
// the screen saver may still say more.
void SessionLockState::Lose()
{
    const Source was = m_source;
    if (was != Source::Logind && was != Source::ScreenSaver)
        return;
    m_lost = true;
    // The watcher may be the one telling us: it goes once its signal has returned.
    if (m_watcher)
        m_watcher.release()->deleteLater();
    if (m_signals)
        m_signals.release()->deleteLater();
    Take(false, LockChange::Cause::Lost);
    if (was == Source::Logind) {
        m_source = Source::Searching;
        UseScreenSaver();
    } else {
        SetSource(Source::None);
    }
}

void SessionLockState::SetSource(Source source)
{
    m_source = source;
    emit Changed();
}

} // namespace kalvora

#include "SessionLockState.moc"
