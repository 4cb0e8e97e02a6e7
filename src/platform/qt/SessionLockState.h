#pragma once

#include "platform/LockState.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QDBusAbstractInterface;
class QDBusServiceWatcher;

namespace kalvora {

class Clock;

// The lock state of this process's login session: logind's LockedHint (the session named by
// XDG_SESSION_ID, else the one of our pid), or the desktop's org.freedesktop.ScreenSaver
// when logind or the session cannot be found. Both are followed by their change signals; what
// the tick asks is answered from the last one, never by a call on the bus. A source that goes
// away (its name vanishes, the bus closes) counts as unlocked from then on.
class SessionLockState final : public QObject, public LockStateSource {
    Q_OBJECT

public:
    enum class Source { Searching, Logind, ScreenSaver, None };

    SessionLockState(Clock& clock, QDBusConnection systemBus, QDBusConnection sessionBus,
                     QObject* parent = nullptr);
    ~SessionLockState() override;

    std::vector<LockChange> TakeChanges() override;
    bool Known() const override;

    Source CurrentSource() const { return m_source; }
    bool Locked() const { return m_locked; }

signals:
    // After every change of the state or of its source, for whoever waits on it (tests).
    void Changed();

private:
    void FindSession();
    void UseLogind(const QString& sessionPath);
    void ReadLockedHint();
    void UseScreenSaver();
    void Take(bool locked, LockChange::Cause cause = LockChange::Cause::Signal);
    void Lose();
    void SetSource(Source source);
    QDBusConnection& Bus();

    Clock& m_clock;
    QDBusConnection m_system;
    QDBusConnection m_session;
    Source m_source = Source::Searching;
    bool m_locked = false;
    bool m_lost = false;
    std::vector<LockChange> m_changes;
    std::unique_ptr<QDBusAbstractInterface> m_signals;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    QString m_sessionPath;
};

} // namespace kalvora
