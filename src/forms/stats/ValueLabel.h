#pragma once

class QLabel;
class QString;

namespace kalvora {

// Shows a value in a label and gives a screen reader its caption and the value together
// ("起動回数：12"). The caption is the accessible name the form gives the label; it is kept
// aside on the first call. Each new value announces the changed name.
void ShowValue(QLabel& label, const QString& value);

} // namespace kalvora
