#include "platform/qt/ActiveWindowChoice.h"

#include "platform/qt/ActiveWindowTitle.h"
#include "platform/qt/KWinActiveWindow.h"
#include "platform/qt/WlrootsActiveWindow.h"

#include <cstdlib>
#include <sstream>

namespace kalvora {
namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
bool DesktopIs(const std::string& list, const std::string& name)
{
    std::istringstream parts(list);
    std::string part;
    while (std::getline(parts, part, ':')) {
        if (part == name)
            return true;
    }
    return false;
}

class NoActiveWindow final : public ActiveWindowSource {
public:
    std::string ActiveWindowTitle() override { return {}; }
};

} // namespace

SessionFacts ReadSessionFacts()
{
    return {Env("XDG_CURRENT_DESKTOP"), Env("WAYLAND_DISPLAY"), Env("DISPLAY")};
}

std::vector<ActiveWindowBackend> BackendsToTry(const SessionFacts& facts)
{
    std::vector<ActiveWindowBackend> order;
    if (!facts.waylandDisplay.empty()) {
        // KWin offers its window list only to the clients it trusts, but runs our script.
        if (DesktopIs(facts.currentDesktop, "KDE"))
            order.push_back(ActiveWindowBackend::KWin);
        // Mutter offers no list of windows to ordinary clients; asking would only cost time.
        if (!DesktopIs(facts.currentDesktop, "GNOME"))
            order.push_back(ActiveWindowBackend::Wlroots);
        if (!facts.x11Display.empty())
            order.push_back(ActiveWindowBackend::XWaylandOnly);
    } else if (!facts.x11Display.empty()) {
        order.push_back(ActiveWindowBackend::X11);
    }
    return order;
}

ChosenActiveWindow OpenActiveWindow(const SessionFacts& facts, std::function<void()> lost)
{
    for (const ActiveWindowBackend backend : BackendsToTry(facts)) {
        switch (backend) {
        case ActiveWindowBackend::Wlroots:
            if (auto wlr = WlrootsActiveWindow::Connect(facts.waylandDisplay)) {
                wlr->WhenLost(lost);
                return {std::move(wlr), backend};
            }
            break;
        case ActiveWindowBackend::KWin:
            if (KWinActiveWindow::KWinPresent(QDBusConnection::sessionBus()))
                return {std::make_unique<KWinActiveWindow>(), backend};
            break;
        case ActiveWindowBackend::X11:
        case ActiveWindowBackend::XWaylandOnly: {
            // Named, so a Wayland session gets XWayland's windows instead of nothing.
            auto x = std::make_unique<X11ActiveWindow>(facts.x11Display);
            if (x->IsConnected())
                return {std::move(x), backend};
            break;
        }
        case ActiveWindowBackend::None: break;
        }
    }
    return {std::make_unique<NoActiveWindow>(), ActiveWindowBackend::None};
}

std::string ActiveWindowChoiceText(ActiveWindowBackend backend)
{
    switch (backend) {
    case ActiveWindowBackend::X11: return "アクティブなウインドウは X サーバーから読みます。";
    case ActiveWindowBackend::KWin:
        return "アクティブなウインドウは KWin に読み込んだスクリプトから知らされます。";
    case ActiveWindowBackend::Wlroots:
        return "アクティブなウインドウは Wayland コンポジタのウインドウ一覧 "
               "(zwlr_foreign_toplevel_manager_v1) から読みます。";
    case ActiveWindowBackend::XWaylandOnly:
        return "このデスクトップはアクティブなウインドウを知らせないため、XWayland で動く X "
               "のプログラムのウインドウだけを読みます。";
    case ActiveWindowBackend::None: break;
    }
    return "アクティブなウインドウを知る手段がないため、アクティブだったウインドウは記録しません。";
}

std::string ActiveWindowLostText(ActiveWindowBackend backend)
{
    if (backend == ActiveWindowBackend::Wlroots)
        return "Wayland コンポジタとの接続が切れたため、アクティブなウインドウはもう読めません。"
               "計測はこのまま続けます。";
    return "アクティブなウインドウを読めなくなりました。計測はこのまま続けます。";
}

} // namespace kalvora
