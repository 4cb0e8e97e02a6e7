#include "platform/qt/ActiveWindowChoice.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace kalvora;

namespace {

using B = ActiveWindowBackend;

struct Case {
    const char* what;
    SessionFacts facts;
    std::vector<ActiveWindowBackend> order;
};

} // namespace

TEST(ActiveWindowChoice, EachSessionTriesTheBackendsOfItsKind)
{
    const Case cases[] = {
        {"X session", {"XFCE", "", ":0"}, {B::X11}},
        {"sway without XWayland", {"sway", "wayland-1", ""}, {B::Wlroots}},
        {"sway with XWayland", {"sway", "wayland-1", ":1"}, {B::Wlroots, B::XWaylandOnly}},
        // An unknown compositor may still offer the wlroots list.
        {"labwc, no desktop name", {"", "wayland-0", ":0"}, {B::Wlroots, B::XWaylandOnly}},
        // Plasma tells through KWin; should its script fail, KWin may still offer the list.
        {"Plasma on Wayland", {"KDE", "wayland-0", ":1"}, {B::KWin, B::Wlroots, B::XWaylandOnly}},
        {"Plasma on X11", {"KDE", "", ":0"}, {B::X11}},
        {"GNOME on Wayland", {"GNOME", "wayland-0", ":0"}, {B::XWaylandOnly}},
        {"GNOME in a list", {"ubuntu:GNOME", "wayland-0", ":0"}, {B::XWaylandOnly}},
        {"GNOME without XWayland", {"GNOME", "wayland-0", ""}, {}},
        // A name that merely contains GNOME is another desktop.
        {"GNOME-Flashback is not GNOME", {"GNOME-Flashback", "wayland-0", ""}, {B::Wlroots}},
        {"GNOME on X11", {"GNOME", "", ":0"}, {B::X11}},
        {"no display at all", {"sway", "", ""}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackendsToTry(c.facts), c.order) << c.what;
}

TEST(ActiveWindowChoice, NothingThatAnswersLeavesAnEmptySource)
{
    // A Wayland socket nobody listens on, and no X server.
    const ChosenActiveWindow chosen =
        OpenActiveWindow({"sway", "/nonexistent/kalvora-wayland-0", ""}, [] {});
    ASSERT_NE(chosen.source, nullptr);
    EXPECT_EQ(chosen.backend, ActiveWindowBackend::None);
    EXPECT_EQ(chosen.source->ActiveWindowTitle(), "");
    EXPECT_FALSE(ActiveWindowChoiceText(chosen.backend).empty());
}
