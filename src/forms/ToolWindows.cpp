#include "forms/ToolWindows.h"

#include "runtime/Recorder.h"
#include "shell/CommandMenu.h"
#include "shell/PasswordWindow.h"
#include "shell/WindowCoordinator.h"

namespace kalvora {

ToolWindows::ToolWindows(Recorder& recorder, Ui& ui, WindowCoordinator& windows)
    : m_recorder(recorder), m_ui(ui), m_windows(windows)
{
}

void ToolWindows::Install(CommandMenu& menu)
{
    menu.SetPasswordWindow([this] { ShowPasswordWindow(); });
}

void ToolWindows::ShowPasswordWindow()
{
    ShowPasswordLock(m_recorder.state, m_ui, m_windows.Flags());
}

} // namespace kalvora
