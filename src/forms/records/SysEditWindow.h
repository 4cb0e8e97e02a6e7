#pragma once

#include "storage/DayRecord.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QLineEdit;
class QScrollBar;
class QLabel;

namespace Ui {
class fSysEdit;
} // namespace Ui

namespace kalvora {

class ErrorLog;
class FileSystem;
class Locations;
class MeasurementHost;
class RecordFile;
class RegistryRecords;
class Ui;
class WindowCoordinator;
struct RunState;

// What the system edit window works on: the user's totals and the personal record file.
struct SysEditServices {
    RunState& state;
    FileSystem& fs;
    const Locations& locations;
    RecordFile& records;
    RegistryRecords& registry;
    ErrorLog& log;
    Ui& ui;
    WindowCoordinator& windows;
    MeasurementHost* host = nullptr; // the tick, stopped while a change runs
};

// fSysEdit: the totals, the single records, the recompute and the record check.
class SysEditWindow : public QWidget {
    Q_OBJECT

public:
    explicit SysEditWindow(const SysEditServices& services, QWidget* parent = nullptr);
    ~SysEditWindow() override;

    // The number a box holds: digits read wide and held within 0 .. bound.
    static std::int64_t BoxValue(const QString& text, std::int64_t bound);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ChooseTab(int index);
    void LoadSystemPage();
    void UpdateSystem();
    void ReloadRecordList();
    void ChooseRecord(int row);
    void ShowBuffer();
    void ChooseHour(int row);
    void RecordBoxEdited(int box);
    void SaveRecord();
    void DeleteSelected();
    void RunRecompute(bool trial);
    void RunCheck();
    void RunRewrite(int which);
    bool Ask(const std::string& text);
    void Tell(const std::string& text);
    std::string PersonalFile() const;
    // Stops the tick for a change and, at the end of it, reloads today's record the change
    // may have rewritten before the tick starts again.
    void PauseTick();
    void ResumeTick();

    SysEditServices m_s;
    std::unique_ptr<::Ui::fSysEdit> m_form;
    std::array<QScrollBar*, 12> m_sysBars{};
    std::array<QLabel*, 12> m_sysLabels{};
    std::array<QLineEdit*, 4> m_sysBoxes{}; // 1 .. 3
    std::array<QScrollBar*, 3> m_dateBars{};
    std::array<QLabel*, 3> m_dateLabels{};
    std::array<QLineEdit*, 3> m_recordBoxes{};
    // The start and last instants as stored; a bar writes into its field only when moved, so
    // a value outside a bar's range goes back unchanged.
    std::array<std::int32_t, 12> m_sysValues{};
    DayRecord m_buffer;
    bool m_loaded = false; // a record is in the buffer
};

} // namespace kalvora
