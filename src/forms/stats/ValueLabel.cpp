#include "forms/stats/ValueLabel.h"

#include <QLabel>
#include <QString>
#include <QVariant>

namespace kalvora {
namespace {

constexpr const char* kCaption = "valueCaption";

} // namespace

void ShowValue(QLabel& label, const QString& value)
{
    QVariant caption = label.property(kCaption);
    if (!caption.isValid()) {
        caption = label.accessibleName();
        label.setProperty(kCaption, caption);
    }
    label.setText(value);
    const QString name = caption.toString() + QStringLiteral("：") + value;
    // setAccessibleName tells the reader; an unchanged value says nothing new.
    if (label.accessibleName() != name)
        label.setAccessibleName(name);
}

} // namespace kalvora
