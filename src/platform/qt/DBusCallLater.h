#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>

namespace kalvora {

// Calls without waiting; `then` gets the reply, an error reply included, on `context`'s thread.
template <typename Then>
void CallLater(QObject* context, QDBusConnection& bus, const QDBusMessage& call, Then then)
{
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, then](QDBusPendingCallWatcher*) {
                         watcher->deleteLater();
                         then(watcher->reply());
                     });
}

} // namespace kalvora
