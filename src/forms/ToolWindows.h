#pragma once

namespace kalvora {

class CommandMenu;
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
    // 日間, 月間, 年間: one window each; a second command brings it forward.
    template <typename Window> void ShowStatsWindow();

private:
    Recorder& m_recorder;
    Ui& m_ui;
    WindowCoordinator& m_windows;
};

} // namespace kalvora
