#include "forms/ToolWindows.h"

#include "forms/stats/DayGraphWindow.h"
#include "forms/stats/MonthGraphWindow.h"
#include "forms/stats/YearGraphWindow.h"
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
    auto* window = new PasswordWindow(m_recorder.state, m_ui, m_windows.Flags());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

} // namespace kalvora
