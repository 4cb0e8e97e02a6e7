#pragma once

namespace kalvora {

class CommandMenu;
class MeasurementHost;
class Ui;
class WindowCoordinator;
struct Recorder;

// Creates the tool windows on their menu commands. The composition root hands it the stores
// and services once; each window receives only the part it works on.
class ToolWindows {
public:
    ToolWindows(Recorder& recorder, Ui& ui, WindowCoordinator& windows);

    // Gives every command that opens a tool window its action.
    void Install(CommandMenu& menu);

    void ShowPasswordWindow();
    void ShowSysEditWindow();

    // The tick a window stops while it rewrites what the tick saves.
    void SetMeasurementHost(MeasurementHost* host) { m_host = host; }

private:
    Recorder& m_recorder;
    Ui& m_ui;
    WindowCoordinator& m_windows;
    MeasurementHost* m_host = nullptr;
};

} // namespace kalvora
