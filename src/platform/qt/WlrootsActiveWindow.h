#pragma once

#include "platform/ActiveWindow.h"

#include <functional>
#include <memory>
#include <string>

namespace kalvora {

// The active window of a wlroots compositor (sway, labwc, river, Wayfire, Hyprland), from its
// list of toplevel windows (zwlr_foreign_toplevel_manager_v1): the activated one's title, else
// its app_id. Panels, docks and desktop backgrounds are layer surfaces, never toplevels, so
// they never count. The list comes as events on a connection of its own, read whenever the
// event loop sees data on it; asking for the title costs nothing.
class WlrootsActiveWindow final : public ActiveWindowSource {
public:
    // Nothing when no compositor answers at `displayName` ($WAYLAND_DISPLAY when empty) within
    // a few seconds, or when it offers no toplevel list. Needs a running Qt application.
    static std::unique_ptr<WlrootsActiveWindow> Connect(const std::string& displayName = {});
    ~WlrootsActiveWindow() override;
    WlrootsActiveWindow(const WlrootsActiveWindow&) = delete;
    WlrootsActiveWindow& operator=(const WlrootsActiveWindow&) = delete;

    std::string ActiveWindowTitle() override;
    bool IsConnected() const;
    // Called once, when the compositor goes away or stops the list; the titles are empty from
    // then on.
    void WhenLost(std::function<void()> lost);

    struct Connection;

private:
    explicit WlrootsActiveWindow(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_c;
};

} // namespace kalvora
