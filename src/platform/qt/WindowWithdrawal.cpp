#include "platform/qt/WindowWithdrawal.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

namespace kalvora {
namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

constexpr std::uint32_t kWithdrawnState = 0;

xcb_atom_t WmStateAtom(xcb_connection_t* connection)
{
    static const char kName[] = "WM_STATE";
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// True while the manager still counts the window as normal or iconic; no property, or no
// manager at all, means withdrawn.
bool StillManaged(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t wmState)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, wmState, wmState, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->type == XCB_ATOM_NONE || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())) !=
           kWithdrawnState;
}

} // namespace

void WaitUntilWithdrawn(const QWidget& window, std::chrono::milliseconds limit)
{
    // The offscreen platform answers for X11 too, without a connection of its own.
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const WId id = window.internalWinId();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || id == 0)
        return;
    const xcb_atom_t wmState = WmStateAtom(connection);
    if (wmState == XCB_ATOM_NONE)
        return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (StillManaged(connection, static_cast<xcb_window_t>(id), wmState) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

} // namespace kalvora
