#pragma once

#include "backup/BackupSet.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class fMaintenance;
} // namespace Ui

namespace kalvora {

class Clock;
class MeasurementHost;
class WindowCoordinator;
struct RunState;

// What the maintenance window works on: the program folder and the settings, the run-time
// state of the logged-on user, and the tick it stops while an operation runs.
struct MaintenanceServices {
    BackupServices backup;
    RunState& state;
    Clock& clock;
    WindowCoordinator& windows;
    MeasurementHost* host = nullptr;
    // Reloads the user and counts a new start, after a restore outside restoration mode.
    std::function<void()> restart;
    // Closing the window in restoration mode starts measuring.
    std::function<void()> endRestorationMode;
};

// fMaintenance: restoring the user from a daily copy, the system backup and the system restore.
class MaintenanceWindow : public QWidget {
    Q_OBJECT

public:
    explicit MaintenanceWindow(MaintenanceServices services, QWidget* parent = nullptr);
    ~MaintenanceWindow() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ChooseTab(int index);
    void FillUserBackups();
    void ShowBackupDate();
    void RunBackup();
    void RunSystemRestore();
    void RunUserRestore();
    bool Ask(const std::string& text);
    void Tell(const std::string& text);
    // The tick waits from the first question to the end of the operation; in restoration
    // mode it is not running at all.
    void PauseTick();
    void ResumeTick();
    void Restart();

    MaintenanceServices m_s;
    std::unique_ptr<::Ui::fMaintenance> m_form;
    bool m_busy = false;
};

} // namespace kalvora
