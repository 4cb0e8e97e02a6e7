#include "platform/qt/AccessibilityGuard.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QTimer>

namespace kalvora {
namespace {

// The connection and the subtree where Qt's bridge serves every accessible object.
QDBusConnection AccessibilityBus()
{
    return QDBusConnection(QStringLiteral("a11y"));
}

const QString kAccessiblePath = QStringLiteral("/org/a11y/atspi/accessible");

} // namespace

AccessibilityGuard::AccessibilityGuard(QObject* parent) : QDBusVirtualObject(parent)
{
    QAccessible::installActivationObserver(this);
    if (QAccessible::isActive())
        accessibilityActiveChanged(true);
}

AccessibilityGuard::~AccessibilityGuard()
{
    QAccessible::removeActivationObserver(this);
    if (m_bridge.isNull())
        return;
    QDBusConnection bus = AccessibilityBus();
    bus.unregisterObject(kAccessiblePath);
    bus.registerVirtualObject(kAccessiblePath, m_bridge, QDBusConnection::SubPath);
}

void AccessibilityGuard::accessibilityActiveChanged(bool active)
{
    // The bridge registers its objects right after it reports the change.
    if (active)
        QTimer::singleShot(0, this, &AccessibilityGuard::StandInFront);
}

void AccessibilityGuard::StandInFront()
{
    QDBusConnection bus = AccessibilityBus();
    if (!bus.isConnected() || !m_bridge.isNull())
        return;
    auto* bridge = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(kAccessiblePath));
    if (bridge == nullptr || bridge == this)
        return;
    bus.unregisterObject(kAccessiblePath);
    if (bus.registerVirtualObject(kAccessiblePath, this, QDBusConnection::SubPath))
        m_bridge = bridge;
    else
        bus.registerVirtualObject(kAccessiblePath, bridge, QDBusConnection::SubPath);
}

QString AccessibilityGuard::introspect(const QString& path) const
{
    return m_bridge.isNull() ? QString() : m_bridge->introspect(path);
}

bool AccessibilityGuard::handleMessage(const QDBusMessage& message,
                                       const QDBusConnection& connection)
{
    if (m_bridge.isNull())
        return false;
    // Get has the interface and the name, Set a value besides; the bridge offers no GetAll.
    if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties") &&
        message.arguments().size() < 2) {
        const bool getAll = message.member() == QStringLiteral("GetAll");
        connection.send(message.createErrorReply(
            getAll ? QDBusError::NotSupported : QDBusError::InvalidArgs,
            getAll ? QStringLiteral("GetAll is not offered; read each property with Get")
                   : QStringLiteral("Get and Set need an interface and a property name")));
        return true;
    }
    return m_bridge->handleMessage(message, connection);
}

} // namespace kalvora
