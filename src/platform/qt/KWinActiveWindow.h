#pragma once

#include "platform/ActiveWindow.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

class QDBusServiceWatcher;
class QTemporaryFile;

namespace kalvora {

// The active window under KWin (Plasma on Wayland, where X sees only the X programs): a small
// KWin script, loaded over D-Bus, calls Activated() whenever the active window or its caption
// changes, and the title is kept from that. Nothing is asked per tick. Only calls from KWin's
// own connection are taken. When KWin goes away the title is empty until it comes back, and
// the script is loaded again then.
class KWinActiveWindow final : public QObject, public ActiveWindowSource, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kalvora.ActiveWindow")

public:
    enum class State { Loading, Running, Failed, Lost };

    explicit KWinActiveWindow(QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);
    ~KWinActiveWindow() override;
    KWinActiveWindow(const KWinActiveWindow&) = delete;
    KWinActiveWindow& operator=(const KWinActiveWindow&) = delete;

    // Whether KWin is on the bus: one question to the bus daemon, for choosing a backend.
    static bool KWinPresent(const QDBusConnection& sessionBus);
    // The script that calls `service` at our object path.
    static QString Script(const QString& service);

    std::string ActiveWindowTitle() override;
    State CurrentState() const { return m_state; }

public slots:
    // From the script: the window's caption and class; `special` for the desktop, docks and
    // KWin's own windows, which are nobody's work.
    Q_SCRIPTABLE void Activated(const QString& caption, const QString& resourceClass, bool special);

signals:
    void TitleChanged();
    void StateChanged();

private:
    void Load();
    void Started(const QString& kwin);
    void SetState(State state);

    QDBusConnection m_bus;
    QString m_pluginName;
    std::unique_ptr<QTemporaryFile> m_scriptFile;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    QString m_kwin; // KWin's unique name, the only caller we take
    State m_state = State::Loading;
    std::string m_title;
};

} // namespace kalvora
