#pragma once

#include "base/ProgramVersion.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QCheckBox;
class QEventLoop;

namespace Ui {
class fMain;
} // namespace Ui

namespace kalvora {

// fMain: the start window, shown for a moment as a splash and hidden from then on. Its caption
// is the info text the tray tip shows.
class MainForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSplashMs = 2500;
    // Restoration mode is offered only to data of this program's own version.
    static constexpr std::int16_t kRestorableVersion = kProgramVersionNumber;
    static constexpr bool kRestorationModeAvailable = true;

    explicit MainForm(QWidget* parent = nullptr);
    ~MainForm() override;

    // Shows the window, keeps the event loop running for durationMs, then hides it.
    // storedVersion is the Version of the program-wide record.
    void ShowSplash(std::int16_t storedVersion, int durationMs = kSplashMs);
    bool IsSplashShowing() const { return m_splashing; }
    // Cuts a showing splash short: ShowSplash returns at once.
    void EndSplash();

    // Ticked during the splash: start in the maintenance window only.
    bool RestoreChecked() const;

    void SetInfoText(const QString& text);
    QString InfoText() const { return m_infoText; }

signals:
    void InfoTextChanged(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<::Ui::fMain> m_ui;
    QString m_infoText;
    bool m_splashing = false;
    QEventLoop* m_splashLoop = nullptr;
};

} // namespace kalvora
