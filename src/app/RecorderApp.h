#pragma once

#include "app/RecorderSound.h"
#include "forms/ToolWindows.h"
#include "platform/qt/ActiveWindowChoice.h"
#include "platform/qt/CloseReasons.h"
#include "platform/qt/QtChildProcesses.h"
#include "recorder/DdeCommands.h"
#include "recorder/Ending.h"
#include "recorder/FleetPusher.h"
#include "recorder/MeasurementTick.h"
#include "runtime/Recorder.h"
#include "runtime/UnattendedUi.h"
#include "shell/CommandMenu.h"
#include "shell/DdeServer.h"
#include "shell/MainForm.h"
#include "shell/QtUi.h"
#include "shell/SysTrayForm.h"
#include "shell/WindowCoordinator.h"
#include "storage/SettingsOpening.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <string>

namespace kalvora {

class SingleInstance;

// The composition root of the recorder: real services, the shared windows, the stores, the
// tick timer, the tray and its menu, the command socket and the close paths, wired once.
class RecorderApp final : public QObject, public MeasurementHost {
    Q_OBJECT
public:
    RecorderApp(std::string programFolder, const SingleInstance& instance);
    ~RecorderApp() override;

    // Runs the start-up; false when the program is to end at once (a refusal).
    bool Start();

    // "終了" from the menu asks first; a session end does not.
    void RequestClose(CloseOrigin origin);

    void ResetTrayIcon() override;
    void RemoveTrayIcon() override;
    void StartTimer() override;
    void StopTimer() override;

signals:
    void Finished(int exitCode);

private:
    void OnTimer();
    void AddTrayForm();
    // The maintenance window of restoration mode has closed: measuring starts.
    void EndRestorationMode();

    std::string m_programFolder;
    const SingleInstance& m_instance;
    ChosenActiveWindow m_activeWindow; // before everything that reads it
    std::unique_ptr<Recorder> m_recorder;
    WindowCoordinator m_windows;
    QtUi m_ui;
    UnattendedUi m_unattended{m_ui};
    bool m_attended;
    Ui& m_asking; // where questions go: the screen, or nobody when there is none
    RecorderSound m_sound{m_ui};
    OpenedSettings m_settings;
    std::unique_ptr<LockStateSource> m_lockState; // outlives the tick that asks it
    QtChildProcesses m_children;
    std::unique_ptr<FleetPusher> m_fleet;
    std::unique_ptr<MeasurementTick> m_tick;
    MainForm m_main;
    std::unique_ptr<CommandMenu> m_menu;
    std::unique_ptr<ToolWindows> m_toolWindows;
    std::unique_ptr<SysTrayForm> m_sysTray;
    std::unique_ptr<DdeCommands> m_ddeCommands;
    std::unique_ptr<DdeServer> m_dde;
    QTimer m_timMain;
    CloseReasons m_closeReasons;
    std::string m_infoText;
    bool m_closing = false;
    // A session end while Start() runs is taken up where the start can stop.
    bool m_starting = false;
    bool m_closePending = false;
};

} // namespace kalvora
