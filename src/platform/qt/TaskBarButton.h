#pragma once

#include <QObject>

namespace kalvora {

// Keeps every top-level tool window out of the task bar (and the pager), each time it is shown:
// some window managers give tool windows a button anyway, and a window that was hidden loses
// the state with its mapping. Only on X11; elsewhere nothing happens.
class ToolWindowsOutOfTaskBar : public QObject {
public:
    ToolWindowsOutOfTaskBar();
    ~ToolWindowsOutOfTaskBar() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kalvora
