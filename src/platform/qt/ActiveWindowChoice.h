#pragma once

#include "platform/ActiveWindow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kalvora {

// Where the active window's title comes from; one kind of desktop each.
enum class ActiveWindowBackend {
    None,         // no display, or nothing on it tells
    X11,          // an X session: _NET_ACTIVE_WINDOW, else the input focus
    Wlroots,      // a wlroots compositor's toplevel list
    KWin,         // KDE Plasma: a KWin script reports the active window
    XWaylandOnly, // a Wayland session that tells nothing (GNOME): its X programs only
};

// What the environment says about the session the program runs in.
struct SessionFacts {
    std::string currentDesktop; // XDG_CURRENT_DESKTOP, e.g. "sway", "GNOME", "KDE"
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string x11Display;     // DISPLAY (under Wayland, XWayland's)
};
SessionFacts ReadSessionFacts();

// The backends worth trying on that session, best first; the first that connects is used.
// A backend that needs a protocol the compositor does not offer fails to connect, so a
// compositor of an unknown kind still gets the wlroots list when it has one.
std::vector<ActiveWindowBackend> BackendsToTry(const SessionFacts& facts);

struct ChosenActiveWindow {
    std::unique_ptr<ActiveWindowSource> source; // never null: at worst it always answers ""
    ActiveWindowBackend backend = ActiveWindowBackend::None;
};

// Connects the first backend of BackendsToTry that answers. `lost` is called once if its
// desktop goes away later.
ChosenActiveWindow OpenActiveWindow(const SessionFacts& facts, std::function<void()> lost);

// The journal's line for the choice, and for its loss.
std::string ActiveWindowChoiceText(ActiveWindowBackend backend);
std::string ActiveWindowLostText(ActiveWindowBackend backend);

} // namespace kalvora
