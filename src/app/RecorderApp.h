#pragma once

#include "core/Ending.h"
#include "core/MeasurementTick.h"
#include "core/OpenWindowFlags.h"
#include "core/Recorder.h"
#include "core/SettingsOpening.h"
#include "core/UnattendedUi.h"
#include "platform/qt/BellSoundPlayer.h"
#include "platform/qt/CloseReasons.h"
#include "shell/QtUi.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <string>

namespace kalvora {

// The composition root of the recorder: real services, the shared windows, the stores, the
// tick timer and the close paths, wired together once.
class RecorderApp final : public QObject, public MeasurementHost {
    Q_OBJECT
public:
    explicit RecorderApp(std::string programFolder);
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
    void InfoTextChanged(const QString& text);
    void Finished(int exitCode);

private:
    void OnTimer();
    void Finish();

    std::string m_programFolder;
    OpenWindowFlags m_flags;
    std::unique_ptr<Recorder> m_recorder;
    QtUi m_ui;
    UnattendedUi m_unattended{m_ui};
    Ui& m_asking; // where questions go: the screen, or nobody when there is none
    BellSoundPlayer m_sound;
    OpenedSettings m_settings;
    std::unique_ptr<MeasurementTick> m_tick;
    QTimer m_timMain;
    CloseReasons m_closeReasons;
    QString m_infoText;
    bool m_closing = false;
};

} // namespace kalvora
