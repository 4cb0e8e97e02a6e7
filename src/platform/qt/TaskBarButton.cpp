#include "platform/qt/TaskBarButton.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <array>

// After Qt: Xlib's macros would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kalvora {
namespace {

void KeepOutOfTaskBar(QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr)
        return; // offscreen or Wayland: no task bar of ours to avoid
    Display* display = x11->display();
    const auto id = static_cast<::Window>(window.winId());
    const Atom property = XInternAtom(display, "_NET_WM_STATE", False);
    std::array<Atom, 2> wanted{XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                               XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};

    // Added to what is there (Qt keeps the states it finds on a window not mapped yet), once.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool present = false;
    if (XGetWindowProperty(display, id, property, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            present = present || atoms[i] == wanted[0];
        XFree(data);
    }
    if (present)
        return;
    XChangeProperty(display, id, property, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(wanted.data()),
                    static_cast<int>(wanted.size()));
    XFlush(display);
}

} // namespace

ToolWindowsOutOfTaskBar::ToolWindowsOutOfTaskBar()
{
    if (qGuiApp != nullptr)
        qGuiApp->installEventFilter(this);
}

ToolWindowsOutOfTaskBar::~ToolWindowsOutOfTaskBar()
{
    if (qGuiApp != nullptr)
        qGuiApp->removeEventFilter(this);
}

bool ToolWindowsOutOfTaskBar::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes before the window is mapped, when the manager still reads the state.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowType() == Qt::Tool)
            KeepOutOfTaskBar(*widget);
    }
    return false;
}

} // namespace kalvora
