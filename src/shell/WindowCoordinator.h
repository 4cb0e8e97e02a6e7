#pragma once

#include "runtime/OpenWindowFlags.h"

#include <any>
#include <array>
#include <functional>
#include <optional>
#include <string>

namespace kalvora {

class Ui;

// How a general window is put away while a system window is open and brought back afterwards.
// The window keeps its own widgets; the coordinator only keeps what saveState handed it.
struct GeneralWindowRegistration {
    WindowFlag flag = WindowFlag::DayGraph;
    std::string closeLine; // told after the window has been closed
    std::string openLine;  // told before the window is reopened
    std::function<std::any()> saveState;
    std::function<void()> close;
    std::function<void(const std::any& state)> reopen;
};

// The registration with the lines the user is told for that window; nullopt for a flag that is
// not a general window. The caller adds the hooks.
std::optional<GeneralWindowRegistration> GeneralWindowLines(WindowFlag flag);

// The open flags of every tool window, the gates of the tray commands and the closing and
// reopening of the general windows around a system window.
class WindowCoordinator {
public:
    WindowCoordinator() = default;
    explicit WindowCoordinator(Ui& ui) : m_ui(&ui) {}
    WindowCoordinator(const WindowCoordinator&) = delete;
    WindowCoordinator& operator=(const WindowCoordinator&) = delete;

    // The message windows are built on the flags, so they come after the coordinator.
    void SetUi(Ui& ui) { m_ui = &ui; }

    OpenWindowFlags& Flags() { return m_flags; }
    const OpenWindowFlags& Flags() const { return m_flags; }

    bool SystemWindowOpen() const { return m_flags.SystemWindowOpen(); }

    // True when no system window is open; otherwise tells the user why not and gives false.
    bool GeneralGate();
    // A system window may open when none is, or bring itself forward when it is the open one.
    bool SystemGate(WindowFlag requested);

    // False for a flag that is not a general window. A second registration replaces the first.
    bool RegisterGeneralWindow(GeneralWindowRegistration registration);
    void UnregisterGeneralWindow(WindowFlag flag);

    // Called by a system window when it loads and again when it closes.
    void ToggleGeneralWindows();
    bool GeneralWindowsClosed() const { return m_toggle; }

    // The desktop session ends: a system window closing now reopens nothing.
    void EndSession() { m_sessionEnding = true; }
    bool SessionEnding() const { return m_sessionEnding; }

private:
    void CloseGeneralWindows();
    void ReopenGeneralWindows();
    void Tell(const std::string& text);
    void TellEmptyLine();

    Ui* m_ui = nullptr;
    OpenWindowFlags m_flags;
    std::array<std::optional<GeneralWindowRegistration>, kWindowFlagCount> m_windows;

    bool m_toggle = false;
    OpenWindowFlags m_savedFlags;
    std::array<std::any, kWindowFlagCount> m_savedStates;
    std::array<std::string, kWindowFlagCount> m_openLines;
    bool m_sessionEnding = false;
};

} // namespace kalvora
