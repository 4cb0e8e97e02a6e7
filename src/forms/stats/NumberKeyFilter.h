#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

namespace kalvora {

// Lets only the given characters, Backspace and the editing keys through to a number box.
// Pasted text passes; the logic reads whatever the box holds without failing.
class NumberKeyFilter : public QObject {
    Q_OBJECT

public:
    NumberKeyFilter(QString allowed, QObject* parent)
        : QObject(parent), m_allowed(std::move(allowed))
    {
    }

    // Installs a filter owned by the box.
    static void Install(QLineEdit& box, const QString& allowed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_allowed;
};

} // namespace kalvora
