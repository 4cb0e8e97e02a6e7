#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace Ui {
class fMSG;
} // namespace Ui

namespace kalvora {

struct OpenWindowFlags;
struct SystemRecord;

// The current user's system record, asked at each use: CloseMSG and CloseMSGTime change in setup.
using SystemSource = std::function<const SystemRecord&()>;

// fMSG: the running log of lines that closes itself a few seconds after the last one. It is
// deleted when closed, taking its text with it; the next line opens a fresh window.
class MessageWindow : public QWidget {
    Q_OBJECT

public:
    MessageWindow(OpenWindowFlags& flags, SystemSource system, QWidget* parent = nullptr);
    ~MessageWindow() override;

    // Appends one line (starting it on a new line), shows the window and restarts the countdown.
    // No closeMs means CloseMSGTime; 0 keeps the window until the user closes it.
    void ShowLine(const QString& text, std::optional<int> closeMs);

    QString Text() const;

    // Line ends inside a text become plain "\n", as the window and the journal keep them.
    static QString NormalizeLineEnds(QString text);

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int DefaultCloseMs() const;
    void StopCountdownByHand();
    void CloseTimeUp();

    std::unique_ptr<::Ui::fMSG> m_ui;
    QTimer* m_timClose;
    OpenWindowFlags& m_flags;
    SystemSource m_system;
};

} // namespace kalvora
