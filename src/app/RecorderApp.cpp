#include "app/RecorderApp.h"

#include "companion/Greetings.h"
#include "core/Entry.h"
#include "core/Startup.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/FreeSpace.h"
#include "platform/UserName.h"
#include "platform/qt/ActiveWindowTitle.h"
#include "platform/qt/QtLauncher.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <QGuiApplication>

namespace kalvora {

RecorderApp::RecorderApp(std::string programFolder)
    : m_programFolder(std::move(programFolder)),
      m_ui(m_flags, [this]() -> const SystemRecord& { return m_recorder->state.CurrentSystem; }),
      m_asking(QGuiApplication::platformName() == QStringLiteral("offscreen") ||
                       QGuiApplication::platformName() == QStringLiteral("minimal")
                   ? static_cast<Ui&>(m_unattended)
                   : static_cast<Ui&>(m_ui))
{
    m_timMain.setInterval(500);
    connect(&m_timMain, &QTimer::timeout, this, &RecorderApp::OnTimer);
    connect(&m_closeReasons, &CloseReasons::closeRequested, this,
            [this](CloseReason) { RequestClose(CloseOrigin::Session); });
}

RecorderApp::~RecorderApp() = default;

bool RecorderApp::Start()
{
    auto settings = OpenSettings(PosixFiles(), SystemClock(), m_programFolder);
    if (!settings) {
        m_asking.MessageBox("fMain", "設定ストア (Registry.db) を開けません。\r\n" +
                                     std::to_string(settings.error().code) + ":" +
                                     settings.error().description);
        return false;
    }
    m_settings = std::move(*settings);
    const RecorderServices services{SystemClock(),        PosixFiles(),     *m_settings.store,
                                    m_asking,             SystemUserName(), m_sound,
                                    DesktopLauncher(),    RootFreeSpace(),  DesktopActiveWindow()};
    m_recorder = std::make_unique<Recorder>(m_programFolder, services);
    if (m_settings.setAside) {
        m_ui.ShowMessage();
        m_ui.ShowMessage(SetAsideMessage(*m_settings.setAside));
    }

    const EntryResult entry = PrepareStart(*m_recorder);
    if (entry.outcome == EntryOutcome::End)
        return false;
    m_tick = std::make_unique<MeasurementTick>(
        m_recorder->state, m_recorder->locations, m_recorder->registry, m_recorder->records,
        TickServices{services.clock, services.ui, services.store, services.sound,
                     services.launcher, services.freeSpace, services.activeWindow});
    StartMeasurement(*m_recorder, *this, entry.countersTakenOver);
    m_recorder->state.RestorationMode = false;
    return true;
}

void RecorderApp::ResetTrayIcon() {}

void RecorderApp::RemoveTrayIcon() {}

void RecorderApp::StartTimer()
{
    m_timMain.start();
}

void RecorderApp::StopTimer()
{
    m_timMain.stop();
}

void RecorderApp::OnTimer()
{
    const QString text = QString::fromStdString(m_tick->OnTimer());
    if (text != m_infoText) {
        m_infoText = text;
        emit InfoTextChanged(text);
    }
}

void RecorderApp::RequestClose(CloseOrigin origin)
{
    if (m_closing || !m_recorder)
        return;
    if (!ConfirmClose(*m_recorder, origin))
        return;
    m_closing = true;
    EndMeasurement(*m_recorder, *this,
                   MakeUniformRandom(static_cast<std::uint32_t>(SystemClock().TickCountMs())));
    // The farewell stays readable until the message window closes by itself or by hand; an
    // ending session waits no longer than the window's own close time.
    const SystemRecord& system = m_recorder->state.CurrentSystem;
    int limitMs = -1;
    if (origin == CloseOrigin::Session)
        limitMs = system.CloseMSG ? std::clamp(static_cast<int>(system.CloseMSGTime * 1000.0F), 0, 10000)
                                  : 0;
    m_ui.WaitMessageClosed(limitMs);
    emit Finished(0);
}

} // namespace kalvora
