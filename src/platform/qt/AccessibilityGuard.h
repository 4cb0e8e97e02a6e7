#pragma once

#include <QAccessible>
#include <QDBusVirtualObject>
#include <QPointer>

namespace kalvora {

// Qt 6.4's AT-SPI bridge takes a second argument of every org.freedesktop.DBus.Properties call
// for granted: GetAll, which has one, ends the program with SIGSEGV, and any client on the
// accessibility bus may send it. Once assistive technology is switched on, the guard stands
// in front of the bridge's accessible objects, answers such calls itself with an error and
// hands every other call to the bridge, so screen readers work as before.
class AccessibilityGuard final : public QDBusVirtualObject, public QAccessible::ActivationObserver {
    Q_OBJECT

public:
    explicit AccessibilityGuard(QObject* parent = nullptr);
    ~AccessibilityGuard() override;
    AccessibilityGuard(const AccessibilityGuard&) = delete;
    AccessibilityGuard& operator=(const AccessibilityGuard&) = delete;

    // True while the guard stands in front of the bridge.
    bool Guarding() const { return !m_bridge.isNull(); }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    void accessibilityActiveChanged(bool active) override;

private:
    void StandInFront();

    QPointer<QDBusVirtualObject> m_bridge;
};

} // namespace kalvora
