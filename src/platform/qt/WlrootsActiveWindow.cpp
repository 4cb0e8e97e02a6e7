#include "platform/qt/WlrootsActiveWindow.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QSocketNotifier>

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace kalvora {
namespace {

constexpr std::uint32_t kManagerVersion = 3;
constexpr int kStartWaitMs = 3000; // for the compositor's first answers, once

struct Toplevel {
    WlrootsActiveWindow::Connection* owner = nullptr;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    // Sent in parts, in force once "done" comes.
    std::string title, appId;
    bool activated = false;
    std::string pendingTitle, pendingAppId;
    bool pendingActivated = false;
};

} // namespace

struct WlrootsActiveWindow::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    std::uint32_t managerName = 0;
    std::vector<std::unique_ptr<Toplevel>> toplevels;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> lost;
    bool broken = false;
    bool told = false;
    std::string title;

    ~Connection() { Close(false); }

    void Close(bool inEvent)
    {
        // In its own signal, the notifier goes once that is over.
        if (notifier && inEvent) {
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
        notifier.reset();
        for (auto& t : toplevels)
            zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
        toplevels.clear();
        if (manager != nullptr)
            zwlr_foreign_toplevel_manager_v1_destroy(manager);
        manager = nullptr;
        if (registry != nullptr)
            wl_registry_destroy(registry);
        registry = nullptr;
        if (display != nullptr)
            wl_display_disconnect(display);
        display = nullptr;
    }

    void Lose()
    {
        if (broken)
            return;
        broken = true;
        title.clear();
        Close(true);
        if (!told && lost) {
            told = true;
            lost();
        }
    }

    void Recompute()
    {
        const auto active = std::find_if(toplevels.begin(), toplevels.end(),
                                         [](const auto& t) { return t->activated; });
        if (active == toplevels.end())
            title.clear();
        else
            title = ClipWindowTitle((*active)->title.empty() ? (*active)->appId : (*active)->title);
    }

    static Toplevel& Of(void* data) { return *static_cast<Toplevel*>(data); }

    static void OnTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* text)
    {
        Of(data).pendingTitle = text != nullptr ? text : "";
    }
    static void OnAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* text)
    {
        Of(data).pendingAppId = text != nullptr ? text : "";
    }
    static void OnOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void OnState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
    {
        bool activated = false;
        const auto* values = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i)
            activated = activated || values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        Of(data).pendingActivated = activated;
    }
    static void OnParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*)
    {
    }

    // The handle's user data is its Toplevel.
    static void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        Toplevel& t = Of(data);
        t.title = t.pendingTitle;
        t.appId = t.pendingAppId;
        t.activated = t.pendingActivated;
        t.owner->Recompute();
    }
    static void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
    {
        Connection* self = Of(data).owner;
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        std::erase_if(self->toplevels, [&](const auto& t) { return t.get() == data; });
        self->Recompute();
    }

    static constexpr zwlr_foreign_toplevel_handle_v1_listener kToplevelListener{
        OnTitle, OnAppId, OnOutput, OnOutput, OnState, OnDone, OnClosed, OnParent};

    static void OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                           zwlr_foreign_toplevel_handle_v1* handle)
    {
        auto* self = static_cast<Connection*>(data);
        auto t = std::make_unique<Toplevel>();
        t->owner = self;
        t->handle = handle;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, t.get());
        self->toplevels.push_back(std::move(t));
    }
    static void OnFinished(void* data, zwlr_foreign_toplevel_manager_v1*)
    {
        // The compositor stops the list (it is going away, or withdrew the global).
        static_cast<Connection*>(data)->finished = true;
    }
    bool finished = false;

    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener{OnToplevel,
                                                                                OnFinished};

    static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version)
    {
        auto* self = static_cast<Connection*>(data);
        if (self->manager != nullptr ||
            std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
            return;
        self->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                             std::min(version, kManagerVersion)));
        self->managerName = name;
        zwlr_foreign_toplevel_manager_v1_add_listener(self->manager, &kManagerListener, self);
    }
    static void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name)
    {
        auto* self = static_cast<Connection*>(data);
        if (self->manager != nullptr && name == self->managerName)
            self->finished = true;
    }
    static constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

    // Reads what the compositor sent, waiting at most `waitMs`; false once the connection is
    // gone.
    bool Read(int waitMs)
    {
        if (broken || display == nullptr)
            return false;
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                Lose();
                return false;
            }
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            Lose();
            return false;
        }
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        const int ready = poll(&fd, 1, waitMs);
        if (ready > 0) {
            if (wl_display_read_events(display) < 0) {
                Lose();
                return false;
            }
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0 || wl_display_get_error(display) != 0) {
            Lose();
            return false;
        }
        wl_display_flush(display);
        if (finished) {
            Lose();
            return false;
        }
        return true;
    }

    static void OnSync(void* data, wl_callback* callback, std::uint32_t)
    {
        if (data != nullptr) // null once its wait gave up
            *static_cast<bool*>(data) = true;
        wl_callback_destroy(callback);
    }
    static constexpr wl_callback_listener kSyncListener{OnSync};

    // A round trip with a limit, so a compositor that hangs cannot hold up the start.
    bool Sync(int limitMs)
    {
        bool done = false;
        wl_callback* callback = wl_display_sync(display);
        wl_callback_add_listener(callback, &kSyncListener, &done);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || !Read(static_cast<int>(left)))
                break;
        }
        if (!done && !broken)
            wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(callback), nullptr);
        return done;
    }
};

WlrootsActiveWindow::WlrootsActiveWindow(std::unique_ptr<Connection> connection)
    : m_c(std::move(connection))
{
}

WlrootsActiveWindow::~WlrootsActiveWindow() = default;

std::unique_ptr<WlrootsActiveWindow> WlrootsActiveWindow::Connect(const std::string& displayName)
{
    auto c = std::make_unique<Connection>();
    c->display = wl_display_connect(displayName.empty() ? nullptr : displayName.c_str());
    if (c->display == nullptr)
        return nullptr;
    c->registry = wl_display_get_registry(c->display);
    wl_registry_add_listener(c->registry, &Connection::kRegistryListener, c.get());
    // The globals, then the windows that are already open.
    if (!c->Sync(kStartWaitMs) || c->manager == nullptr || !c->Sync(kStartWaitMs))
        return nullptr;
    c->notifier =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(c->display), QSocketNotifier::Read);
    Connection* raw = c.get();
    QObject::connect(c->notifier.get(), &QSocketNotifier::activated, [raw] { raw->Read(0); });
    return std::unique_ptr<WlrootsActiveWindow>(new WlrootsActiveWindow(std::move(c)));
}

std::string WlrootsActiveWindow::ActiveWindowTitle()
{
    return m_c->title;
}

bool WlrootsActiveWindow::IsConnected() const
{
    return !m_c->broken;
}

void WlrootsActiveWindow::WhenLost(std::function<void()> lost)
{
    m_c->lost = std::move(lost);
}

} // namespace kalvora
