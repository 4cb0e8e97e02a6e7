#include "app/RecorderApp.h"

#include "companion/Greetings.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/FreeSpace.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "platform/UserName.h"
#include "platform/qt/QtLauncher.h"
#include "platform/qt/SessionLockState.h"
#include "recorder/PrepareStart.h"
#include "recorder/Startup.h"
#include "runtime/FailureReports.h"
#include "shell/Journal.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>

namespace kalvora {
namespace {

// Nobody can answer a question or tick a box on these platforms.
bool SomeoneIsThere()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

// KALVORA_SPLASH_MS lengthens the splash for a test that ticks its box on a loaded machine.
int SplashMs()
{
    const char* text = std::getenv("KALVORA_SPLASH_MS");
    if (text == nullptr || *text == '\0')
        return MainForm::kSplashMs;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    if (*end != '\0' || ms < 0)
        return MainForm::kSplashMs;
    return static_cast<int>(std::min(ms, 60000L));
}

} // namespace

RecorderApp::RecorderApp(std::string programFolder, const SingleInstance& instance)
    : m_programFolder(std::move(programFolder)), m_instance(instance),
      m_ui(m_windows.Flags(),
           [this]() -> const SystemRecord& {
               // A message can come before the records exist (the store did not open).
               static const SystemRecord defaults;
               return m_recorder ? m_recorder->state.CurrentSystem : defaults;
           }),
      m_attended(SomeoneIsThere()),
      m_asking(m_attended ? static_cast<Ui&>(m_ui) : static_cast<Ui&>(m_unattended))
{
    m_windows.SetUi(m_asking);
    // Armed afresh at every wake; a precise timer, since a coarse one may come up to 5 %
    // early, before the second it waits for.
    m_timMain.setSingleShot(true);
    m_timMain.setTimerType(Qt::PreciseTimer);
    connect(&m_timMain, &QTimer::timeout, this, &RecorderApp::OnTimer);
    connect(&m_closeReasons, &CloseReasons::closeRequested, this, [this](CloseReason) {
        m_windows.EndSession();
        if (m_starting) {
            m_closePending = true;
            m_main.EndSplash();
            // A start-up question open now is answered いいえ, which ends the start.
            m_ui.EndAsking();
            return;
        }
        RequestClose(CloseOrigin::Session);
    });
}

RecorderApp::~RecorderApp() = default;

bool RecorderApp::Start()
{
    m_starting = true;
    auto settings = OpenSettings(PosixFiles(), SystemClock(), m_programFolder);
    if (!settings) {
        m_asking.MessageBox("fMain", "設定ストア (Registry.db) を開けません。\r\n" +
                                         std::to_string(settings.error().code) + ":" +
                                         settings.error().description);
        return false;
    }
    m_settings = std::move(*settings);
    // Chosen once and named in the journal, so a report of a missing title says which source
    // it came from.
    const SessionFacts session = ReadSessionFacts();
    m_activeWindow = OpenActiveWindow(
        session, [this] { StandardOutput().Write(ActiveWindowLostText(m_activeWindow.backend)); });
    StandardOutput().Write(ActiveWindowChoiceText(m_activeWindow.backend));
    const RecorderServices services{SystemClock(),     PosixFiles(),     *m_settings.store,
                                    m_asking,          SystemUserName(), m_sound.Player(),
                                    DesktopLauncher(), RootFreeSpace(),  *m_activeWindow.source};
    m_recorder = std::make_unique<Recorder>(m_programFolder, services);
    RunState& state = m_recorder->state;

    // The command socket answers from the very start, restoration mode included.
    m_ddeCommands = std::make_unique<DdeCommands>(
        *m_recorder, *this,
        [this](int ms, std::function<void()> then) {
            QTimer::singleShot(ms, this, std::move(then));
        },
        [] { TerminateAtOnce(); });
    m_dde = std::make_unique<DdeServer>(*m_ddeCommands);
    if (auto listening = m_dde->Listen(m_instance, m_programFolder); !listening)
        ReportStoreFailure(*m_recorder, "コマンド受付 (DDE) を開始できません。", listening.error());

    if (m_settings.setAside) {
        m_ui.ShowMessage();
        m_ui.ShowMessage(SetAsideMessage(*m_settings.setAside));
    }
    // The splash is for a person, who may tick the restoration box; nobody is there headless.
    if (m_attended) {
        const auto stored = m_recorder->registry.ReadPublicSystem();
        m_main.ShowSplash(stored ? stored->Version : std::int16_t{0}, SplashMs());
    }
    // Nothing is counted yet, so ending here is a clean end.
    if (m_closePending)
        return false;

    const EntryResult entry = PrepareStart(*m_recorder);
    if (entry.outcome == EntryOutcome::End || m_closePending)
        return false;

    m_menu = std::make_unique<CommandMenu>(state, m_asking, m_windows, services.launcher);
    m_toolWindows = std::make_unique<ToolWindows>(*m_recorder, m_asking, m_windows);
    m_toolWindows->SetMeasurementHost(this);
    m_toolWindows->Install(*m_menu);
    connect(m_menu.get(), &CommandMenu::EndRequested, this,
            [this] { RequestClose(CloseOrigin::Menu); });

    m_lockState = std::make_unique<SessionLockState>(services.clock, QDBusConnection::systemBus(),
                                                     QDBusConnection::sessionBus());
    m_tick = std::make_unique<MeasurementTick>(
        state, m_recorder->locations, m_recorder->registry, m_recorder->records,
        TickServices{services.clock, services.ui, services.store, services.sound, services.launcher,
                     services.freeSpace, services.activeWindow, m_recorder->log, *m_lockState});
    m_fleet = std::make_unique<FleetPusher>(services.store, m_children, services.ui,
                                            m_recorder->log, services.clock,
                                            ProgramBesideSelf("kalvoctl"), m_programFolder);
    m_tick->SetFleet(m_fleet.get());
    // Restoration mode: only the maintenance window, no tray and no tick until it closes.
    if (m_attended && m_main.RestoreChecked()) {
        m_toolWindows->ShowMaintenanceWindow(
            [this] { QTimer::singleShot(0, this, [this] { EndRestorationMode(); }); });
        m_starting = false;
        if (m_closePending)
            QTimer::singleShot(0, this, [this] { RequestClose(CloseOrigin::Session); });
        return true;
    }
    AddTrayForm();
    StartMeasurement(*m_recorder, *this, entry.countersTakenOver);
    state.RestorationMode = false;
    // Nobody would read it headless, and its timer would tick for no one.
    if (m_attended && !m_closePending && state.CurrentSystem.ShowSysInfo)
        m_toolWindows->ShowSysInfo();
    m_starting = false;
    // Measuring has begun, so the end is a normal one; it runs once the event loop does.
    if (m_closePending)
        QTimer::singleShot(0, this, [this] { RequestClose(CloseOrigin::Session); });
    return true;
}

void RecorderApp::AddTrayForm()
{
    m_sysTray = std::make_unique<SysTrayForm>(*m_menu);
    connect(&m_main, &MainForm::InfoTextChanged, m_sysTray.get(), &SysTrayForm::FollowInfoText);
}

void RecorderApp::EndRestorationMode()
{
    if (m_closing || !m_recorder->state.RestorationMode)
        return;
    AddTrayForm();
    if (LeaveRestorationMode(*m_recorder, *this) && m_attended)
        m_toolWindows->ShowSysInfo();
}

void RecorderApp::ResetTrayIcon()
{
    if (m_sysTray)
        m_sysTray->ResetTrayIcon();
}

void RecorderApp::RemoveTrayIcon()
{
    if (m_sysTray)
        m_sysTray->RemoveTrayIcon();
}

void RecorderApp::StartTimer()
{
    m_timMain.start(m_tick->NextWakeMs());
}

void RecorderApp::StopTimer()
{
    m_timMain.stop();
}

void RecorderApp::OnTimer()
{
    // Armed before the tick runs: a box it shows runs a nested event loop in which the caption
    // goes on, and a stop asked for meanwhile stays a stop.
    m_timMain.start(m_tick->NextWakeMs());
    // A wake can find the text unchanged: convert it only when it changed.
    const std::string& text = m_tick->OnTimer();
    if (text != m_infoText) {
        m_infoText = text;
        m_main.SetInfoText(QString::fromStdString(text));
    }
}

void RecorderApp::RequestClose(CloseOrigin origin)
{
    if (m_closing || !m_recorder || !m_tick)
        return;
    // Nothing was counted in restoration mode, so there is no end to record.
    if (m_recorder->state.RestorationMode) {
        m_closing = true;
        emit Finished(0);
        return;
    }
    if (!ConfirmClose(*m_recorder, origin))
        return;
    m_closing = true;
    EndMeasurement(*m_recorder, *this,
                   MakeUniformRandom(static_cast<std::uint32_t>(SystemClock().TickCountMs())),
                   m_fleet.get());
    // The farewell stays readable until the message window closes by itself or by hand; an
    // ending session waits no longer than the window's own close time.
    const SystemRecord& system = m_recorder->state.CurrentSystem;
    int limitMs = -1;
    if (origin == CloseOrigin::Session)
        limitMs = system.CloseMSG
                      ? std::clamp(static_cast<int>(system.CloseMSGTime * 1000.0F), 0, 10000)
                      : 0;
    m_ui.WaitMessageClosed(limitMs);
    emit Finished(0);
}

} // namespace kalvora
