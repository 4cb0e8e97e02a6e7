#include "forms/ToolWindows.h"

#include "forms/stats/CalculatorWindow.h"
#include "forms/stats/DayGraphWindow.h"
#include "forms/stats/MonthGraphWindow.h"
#include "forms/stats/SetupDialog.h"
#include "forms/stats/SysInfoWindow.h"
#include "forms/stats/YearGraphWindow.h"
#include "forms/users/UserEditWindow.h"
#include "platform/Clock.h"
#include "runtime/Recorder.h"
#include "shell/CommandMenu.h"
#include "shell/PasswordWindow.h"
#include "shell/WindowCoordinator.h"

#include <QPointer>

namespace kalvora {

ToolWindows::ToolWindows(Recorder& recorder, Ui& ui, WindowCoordinator& windows)
    : m_recorder(recorder), m_ui(ui), m_windows(windows)
{
}

void ToolWindows::Install(CommandMenu& menu)
{
    menu.SetPasswordWindow([this] { ShowPasswordWindow(); });
    menu.SetAction(QStringLiteral("mDay"), [this] { ShowStatsWindow<DayGraphWindow>(); });
    menu.SetAction(QStringLiteral("mMonth"), [this] { ShowStatsWindow<MonthGraphWindow>(); });
    menu.SetAction(QStringLiteral("mYear"), [this] { ShowStatsWindow<YearGraphWindow>(); });
    menu.SetAction(QStringLiteral("mSetup"), [this] { ShowSetup(); });
    menu.SetAction(QStringLiteral("mSystem"), [this] { ShowSysInfo(); });
    menu.SetAction(QStringLiteral("mCompute"), [this] { ShowCalculator(); });
    menu.SetAction(QStringLiteral("mUserEdit"), [this] { ShowUserEdit(); });

    // システム記録 is put away while a system window is open, and comes back after it.
    if (auto sysInfo = GeneralWindowLines(WindowFlag::SysInfo)) {
        sysInfo->saveState = [] { return std::any(); };
        sysInfo->close = [this] {
            if (m_sysInfo)
                m_sysInfo->close();
        };
        sysInfo->reopen = [this](const std::any&) { ShowSysInfo(); };
        m_windows.RegisterGeneralWindow(std::move(*sysInfo));
    }
}

bool ToolWindows::Raise(QWidget* window)
{
    if (window == nullptr)
        return false;
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void ToolWindows::ShowSetup()
{
    if (Raise(m_setup))
        return;
    auto* window =
        new SetupDialog(m_recorder.state.CurrentSystem, m_recorder.registry, m_ui, m_windows);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_setup = window;
    window->show();
}

void ToolWindows::ShowSysInfo()
{
    if (Raise(m_sysInfo))
        return;
    auto* window =
        new SysInfoWindow(m_recorder.state, m_recorder.services.clock, m_windows.Flags());
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_sysInfo = window;
    window->show();
}

void ToolWindows::ShowCalculator()
{
    if (Raise(m_calculator))
        return;
    auto* window = new CalculatorWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_calculator = window;
    window->Open();
}

void ToolWindows::ShowUserEdit()
{
    if (Raise(m_userEdit))
        return;
    auto* window = new UserEditWindow(m_recorder.state, m_recorder.users, m_ui, m_windows);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_userEdit = window;
    window->show();
}

template <typename Window> void ToolWindows::ShowStatsWindow()
{
    static QPointer<Window> open;
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    StatsServices services{m_recorder.records, m_recorder.state, m_recorder.services.clock, m_ui,
                           m_windows};
    auto* window = new Window(services);
    window->setAttribute(Qt::WA_DeleteOnClose);
    open = window;
    // Put away while a system window is open and opened afresh afterwards.
    if (auto registration = GeneralWindowLines(window->Flag())) {
        registration->saveState = [] { return std::any(); };
        registration->close = [] {
            if (open)
                open->close();
        };
        registration->reopen = [this](const std::any&) { ShowStatsWindow<Window>(); };
        m_windows.RegisterGeneralWindow(std::move(*registration));
    }
    window->Load();
}

void ToolWindows::ShowPasswordWindow()
{
    ShowPasswordLock(m_recorder.state, m_ui, m_windows.Flags());
}

} // namespace kalvora
