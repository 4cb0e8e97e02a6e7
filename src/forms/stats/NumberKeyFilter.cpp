#include "forms/stats/NumberKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace kalvora {

void NumberKeyFilter::Install(QLineEdit& box, const QString& allowed)
{
    box.setAttribute(Qt::WA_InputMethodEnabled, false);
    box.installEventFilter(new NumberKeyFilter(allowed, &box));
}

bool NumberKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Shortcuts (copy, paste, undo) and keys without text go on as they are.
    if (key.modifiers().testFlag(Qt::ControlModifier) || key.text().isEmpty() ||
        !key.text().at(0).isPrint())
        return false;
    for (const QChar c : key.text())
        if (!m_allowed.contains(c))
            return true;
    return false;
}

} // namespace kalvora
