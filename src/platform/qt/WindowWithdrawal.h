#pragma once

#include <chrono>

class QWidget;

namespace kalvora {

// Waits, at most `limit`, until the window manager has taken back a window that was just
// hidden. A window shown again before that can be lost: the manager may handle the late unmap
// after the new map and leave the window unmapped while the program thinks it is shown.
void WaitUntilWithdrawn(const QWidget& window, std::chrono::milliseconds limit);

} // namespace kalvora
