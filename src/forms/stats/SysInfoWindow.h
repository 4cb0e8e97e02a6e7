#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class fSysInfo;
} // namespace Ui

namespace kalvora {

class Clock;
struct OpenWindowFlags;
struct RunState;

// fSysInfo: the current unit in a few sentences, filled when it opens; only the total time
// counts on, once a second, from the in-memory totals.
class SysInfoWindow : public QDialog {
    Q_OBJECT

public:
    SysInfoWindow(const RunState& state, Clock& clock, OpenWindowFlags& flags,
                  QWidget* parent = nullptr);
    ~SysInfoWindow() override;

    // The timer's step, also for tests.
    void Refresh();

private:
    void Fill();

    std::unique_ptr<::Ui::fSysInfo> m_ui;
    const RunState& m_state;
    Clock& m_clock;
    OpenWindowFlags& m_flags;
    QTimer m_timInfo;
};

} // namespace kalvora
