#pragma once

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

namespace kalvora {

// Every reason counts as "the system is ending the session": the close asks no question.
enum class CloseReason {
    Terminate,  // SIGTERM: shutdown, systemd, kill
    Hangup,     // SIGHUP: the terminal or the session went away
    Interrupt,  // SIGINT: Ctrl+C in the terminal
    SessionEnd, // the desktop session manager ends the session
};

// Turns the close requests of the system into one signal on the event loop. The signal
// handlers only write a byte to a pipe; the work happens in the receiver. One object at a
// time per process; the previous handlers come back when it is destroyed.
class CloseReasons final : public QObject {
    Q_OBJECT

public:
    explicit CloseReasons(QObject* parent = nullptr);
    ~CloseReasons() override;

    // False when the pipe or the handlers could not be set up.
    bool WatchesSignals() const { return m_notifier != nullptr; }

signals:
    // Every request is reported; what a repeated one means is the receiver's decision.
    void closeRequested(kalvora::CloseReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DrainPipe();

    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::array<struct sigaction, 3> m_previous{};
    bool m_sessionSaved = false;
};

} // namespace kalvora
