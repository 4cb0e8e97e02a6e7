#pragma once

#include <QObject>

class QWidget;

namespace kalvora {

// Asks the window manager for no task bar button (and no pager entry) for `window`. Some
// managers give tool windows a button anyway. Only on X11; elsewhere nothing happens.
void KeepOutOfTaskBar(QWidget& window);

// Keeps every top-level tool window out of the task bar, each time it is shown: a window that
// was hidden loses the state with its mapping.
class ToolWindowsOutOfTaskBar : public QObject {
public:
    ToolWindowsOutOfTaskBar();
    ~ToolWindowsOutOfTaskBar() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kalvora
