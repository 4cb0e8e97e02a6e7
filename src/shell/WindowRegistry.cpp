#include "shell/WindowRegistry.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace kalvora::WindowRegistry {
namespace {

QHash<QString, QPointer<QWidget>>& Windows()
{
    static QHash<QString, QPointer<QWidget>> windows;
    return windows;
}

} // namespace

void Register(QWidget& window)
{
    // The QPointer turns null when the window is destroyed, so a stale entry finds nothing.
    Windows().insert(window.objectName(), QPointer<QWidget>(&window));
}

void Unregister(const QWidget& window)
{
    auto& windows = Windows();
    const auto it = windows.constFind(window.objectName());
    if (it != windows.constEnd() && it->data() == &window)
        windows.erase(it);
}

QWidget* Find(const QString& name)
{
    const auto& windows = Windows();
    const auto it = windows.constFind(name);
    return it == windows.constEnd() ? nullptr : it->data();
}

QWidget* Find(std::string_view name)
{
    return Find(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

} // namespace kalvora::WindowRegistry
