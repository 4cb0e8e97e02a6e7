#pragma once

#include "platform/ActiveWindow.h"

#include <memory>
#include <string>

namespace kalvora {

// The foreground window of an X server: the root window's _NET_ACTIVE_WINDOW when a window
// manager keeps it, else the input focus climbed to its top-level window. The manager's own
// windows (frames, the window it parks the focus on), desktops and docks are nobody's work:
// for them the title is empty. It keeps one connection of its own, opened once; when the
// server goes away the titles are empty and the program carries on.
class X11ActiveWindow final : public ActiveWindowSource {
public:
    // An empty name means $DISPLAY, and then nothing in a Wayland session: there X sees only
    // the windows of X programs, which would name the wrong window.
    explicit X11ActiveWindow(const std::string& displayName = {});
    ~X11ActiveWindow() override;
    X11ActiveWindow(const X11ActiveWindow&) = delete;
    X11ActiveWindow& operator=(const X11ActiveWindow&) = delete;

    std::string ActiveWindowTitle() override;
    bool IsConnected() const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

} // namespace kalvora
