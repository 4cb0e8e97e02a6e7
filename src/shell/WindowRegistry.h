#pragma once

#include <QString>

#include <string_view>

class QWidget;

namespace kalvora {

// The logic names a window by its objectName ("fMain", "fSysEdit", ...); this finds the widget.
// Windows register themselves when they load and drop out by themselves when destroyed.
namespace WindowRegistry {

void Register(QWidget& window);
void Unregister(const QWidget& window);

// Null for an unknown name or a window that is gone.
QWidget* Find(const QString& name);
QWidget* Find(std::string_view name);

} // namespace WindowRegistry

} // namespace kalvora
