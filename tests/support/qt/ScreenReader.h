#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

namespace kalvora::test {

// What a screen reader is told a widget is called.
inline QString ReaderName(QObject& widget)
{
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&widget);
    return reader != nullptr ? reader->text(QAccessible::Name) : QString();
}

// Runs an action of the widget's accessible interface, as a screen reader asks for it
// (QAccessibleActionInterface::toggleAction(), pressAction()); false when it has none.
inline bool ReaderAction(QObject& widget, const QString& action)
{
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&widget);
    if (reader == nullptr || reader->actionInterface() == nullptr ||
        !reader->actionInterface()->actionNames().contains(action))
        return false;
    reader->actionInterface()->doAction(action);
    return true;
}

} // namespace kalvora::test
