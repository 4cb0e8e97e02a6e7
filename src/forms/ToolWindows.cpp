#include "forms/ToolWindows.h"

#include "forms/records/SysEditWindow.h"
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
    menu.SetAction(QStringLiteral("mSysEdit"), [this] { ShowSysEditWindow(); });
}

void ToolWindows::ShowPasswordWindow()
{
    auto* window = new PasswordWindow(m_recorder.state, m_ui, m_windows.Flags());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void ToolWindows::ShowSysEditWindow()
{
    Recorder& r = m_recorder;
    auto* window = new SysEditWindow(SysEditServices{r.state, r.services.fs, r.locations, r.records,
                                                     r.registry, r.log, m_ui, m_windows, m_host});
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

} // namespace kalvora
