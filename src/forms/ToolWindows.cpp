#include "forms/ToolWindows.h"

#include "companion/WordList.h"
#include "diary/DiaryBook.h"
#include "forms/backup/MaintenanceWindow.h"
#include "forms/companion/TalkWindow.h"
#include "forms/companion/WordListWindow.h"
#include "forms/diary/DiaryWindow.h"
#include "forms/events/TimerWindow.h"
#include "forms/records/SysEditWindow.h"
#include "forms/stats/CalculatorWindow.h"
#include "forms/stats/DayGraphWindow.h"
#include "forms/stats/MonthGraphWindow.h"
#include "forms/stats/SetupDialog.h"
#include "forms/stats/SysInfoWindow.h"
#include "forms/stats/YearGraphWindow.h"
#include "forms/users/UserEditWindow.h"
#include "platform/Clock.h"
#include "recorder/Startup.h"
#include "runtime/Recorder.h"
#include "shell/CommandMenu.h"
#include "shell/FontRelease.h"
#include "shell/PasswordWindow.h"
#include "shell/WindowCoordinator.h"

#include <QPointer>

namespace kalvora {
namespace {

template <typename Window> void Show(Window& window)
{
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

ToolWindows::ToolWindows(Recorder& recorder, Ui& ui, WindowCoordinator& windows)
    : m_recorder(recorder), m_ui(ui), m_windows(windows),
      m_words(std::make_unique<WordList>(recorder.services.store))
{
    RegisterGeneralWindows();
}

ToolWindows::~ToolWindows()
{
    // The coordinator outlives us; its lines must not call into a gone object.
    for (const WindowFlag flag :
         {WindowFlag::Talk, WindowFlag::PiyoEdit, WindowFlag::SysInfo, WindowFlag::DayGraph,
          WindowFlag::MonthGraph, WindowFlag::YearGraph})
        m_windows.UnregisterGeneralWindow(flag);
    delete m_talk.data();
    delete m_wordList.data();
    delete m_diary.data();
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
    menu.SetAction(QStringLiteral("mTalk"), [this] { ShowTalkWindow(); });
    menu.SetAction(QStringLiteral("mPiyoCustom"), [this] { ShowWordListWindow(); });
    menu.SetAction(QStringLiteral("mDiary"), [this] { ShowDiaryWindow(); });
    menu.SetAction(QStringLiteral("mSysEdit"), [this] { ShowSysEditWindow(); });
    menu.SetAction(QStringLiteral("mTimeEvent"), [this] { ShowTimerWindow(); });
    menu.SetAction(QStringLiteral("mMaintenance"), [this] { ShowMaintenanceWindow(); });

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
    // The event editor too; what was typed but not stored goes, as on any close.
    if (auto timer = GeneralWindowLines(WindowFlag::Timer)) {
        timer->saveState = [] { return std::any(); };
        timer->close = [this] {
            if (m_timer)
                m_timer->close();
        };
        timer->reopen = [this](const std::any&) { ShowTimerWindow(); };
        m_windows.RegisterGeneralWindow(std::move(*timer));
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
    Show(*window);
}

void ToolWindows::ShowSysInfo()
{
    if (Raise(m_sysInfo))
        return;
    auto* window =
        new SysInfoWindow(m_recorder.state, m_recorder.services.clock, m_windows.Flags());
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Opened at the start, it draws after the splash: the fonts may go when it does.
    ReleaseFontCachesAfter(*window);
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
    Recorder& r = m_recorder;
    const GroupTabServices groups{GroupServices{r.users, r.registry, r.services.store, r.locations,
                                                r.services.fs, m_ui, r.log},
                                  r.services.clock, m_host, [&r] { ReloadUserState(r); }};
    auto* window = new UserEditWindow(r.state, r.users, m_ui, m_windows, &groups);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_userEdit = window;
    Show(*window);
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

TalkWindow* ToolWindows::ShowTalkWindow()
{
    if (!m_talk) {
        const TalkServices services{*m_words, m_recorder.state.CurrentSystem, m_recorder.registry,
                                    m_recorder.log, m_ui};
        m_talk = new TalkWindow(
            services,
            [this](const std::string& sentence) {
                const QString text = QString::fromStdString(sentence);
                ShowWordListWindow(&text);
            },
            m_windows.Flags());
    }
    Show(*m_talk);
    return m_talk;
}

WordListWindow* ToolWindows::ShowWordListWindow(const QString* sentence)
{
    if (!m_wordList)
        m_wordList = new WordListWindow(m_recorder.services.store, m_ui, m_windows.Flags());
    if (sentence != nullptr)
        m_wordList->SetSentence(*sentence);
    Show(*m_wordList);
    return m_wordList;
}

DiaryWindow* ToolWindows::ShowDiaryWindow()
{
    if (!m_diary) {
        // The diary is the user's own, whatever unit the user measures in.
        DiaryBook book(m_recorder.services.store,
                       m_recorder.locations.SectionPath("Diaries", MeasureKind::Personal));
        m_diary = new DiaryWindow(book, m_recorder.services.clock,
                                  m_recorder.state.CurrentSystem.Start.Year, m_ui);
    }
    Show(*m_diary);
    return m_diary;
}

void ToolWindows::RegisterGeneralWindows()
{
    if (auto talk = GeneralWindowLines(WindowFlag::Talk)) {
        talk->saveState = [this]() -> std::any {
            return m_talk ? m_talk->Conversation() : QString();
        };
        talk->close = [this] { delete m_talk.data(); };
        talk->reopen = [this](const std::any& state) {
            TalkWindow* window = ShowTalkWindow();
            if (const auto* text = std::any_cast<QString>(&state))
                window->SetConversation(*text);
        };
        m_windows.RegisterGeneralWindow(std::move(*talk));
    }
    if (auto editor = GeneralWindowLines(WindowFlag::PiyoEdit)) {
        editor->saveState = [this]() -> std::any {
            return m_wordList ? m_wordList->SaveState() : WordListWindow::State{};
        };
        editor->close = [this] { delete m_wordList.data(); };
        editor->reopen = [this](const std::any& state) {
            WordListWindow* window = ShowWordListWindow();
            if (const auto* saved = std::any_cast<WordListWindow::State>(&state))
                window->RestoreState(*saved);
        };
        m_windows.RegisterGeneralWindow(std::move(*editor));
    }
}

void ToolWindows::ShowSysEditWindow()
{
    Recorder& r = m_recorder;
    auto* window = new SysEditWindow(SysEditServices{r.state, r.services.fs, r.locations, r.records,
                                                     r.registry, r.log, m_ui, m_windows, m_host});
    Show(*window);
}

void ToolWindows::ShowTimerWindow()
{
    if (Raise(m_timer))
        return;
    // The table is the user's own, whatever unit the user measures in.
    m_timer =
        new TimerWindow(EventTable(m_recorder.services.store,
                                   m_recorder.locations.SectionPath("", MeasureKind::Personal)),
                        m_ui, m_windows.Flags());
    Show(*m_timer);
}

void ToolWindows::ShowMaintenanceWindow(std::function<void()> ended)
{
    if (Raise(m_maintenance))
        return;
    Recorder& r = m_recorder;
    MaintenanceServices services{BackupServices{r.services.fs, r.services.store, r.locations, m_ui},
                                 r.state,
                                 r.services.clock,
                                 m_windows,
                                 m_host,
                                 [this] {
                                     if (m_host != nullptr)
                                         StartMeasurement(m_recorder, *m_host, false);
                                 },
                                 std::move(ended)};
    auto* window = new MaintenanceWindow(std::move(services));
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_maintenance = window;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace kalvora
