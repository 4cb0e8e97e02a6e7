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
    void InsertAtEnd(const QString& text) const;
    void FlushPending() const;
    void StopCountdownByHand();
    void CloseTimeUp();

    std::unique_ptr<::Ui::fMSG> m_ui;
    QTimer* m_timClose;
    OpenWindowFlags& m_flags;
    SystemSource m_system;
    // The box lays out each insertion by itself, which made a burst of tens of thousands of
    // lines (the record check) take seconds. The first lines of a burst go in at once; the
    // rest wait for the event loop, or for Text(), and go in as one insertion.
    static constexpr int kDirectLines = 64;
    int m_burst = 0; // lines since the event loop last ran
    bool m_flushQueued = false;
    mutable QString m_pending;
};

} // namespace kalvora
