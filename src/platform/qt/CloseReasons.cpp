#include "platform/qt/CloseReasons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace kalvora {
namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

// A signal handler can reach nothing but a global; it is set while a CloseReasons lives.
volatile std::sig_atomic_t g_signalPipe = -1;

extern "C" void OnCloseSignal(int signo)
{
    const int savedErrno = errno;
    const int fd = g_signalPipe;
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signo);
        // A full pipe already holds enough requests; dropping this one is fine.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

std::optional<CloseReason> ReasonOf(int signo)
{
    switch (signo) {
    case SIGTERM: return CloseReason::Terminate;
    case SIGHUP: return CloseReason::Hangup;
    case SIGINT: return CloseReason::Interrupt;
    default: return std::nullopt;
    }
}

} // namespace

CloseReasons::CloseReasons(QObject* parent) : QObject(parent)
{
    int fds[2] = {-1, -1};
    if (g_signalPipe < 0 && ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_readFd = fds[0];
        m_writeFd = fds[1];
        g_signalPipe = m_writeFd;

        struct sigaction action {};
        action.sa_handler = OnCloseSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART: a blocking read elsewhere in the program must not fail with EINTR.
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &action, &m_previous[i]);

        m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &CloseReasons::DrainPipe);
    }

#if QT_CONFIG(sessionmanager)
    // The session manager asks every client to save, for a logout and for a mere checkpoint
    // alike, and only a logout that goes through ends with the quit it then sends. So the close
    // is reported at that quit, not at the save, and a cancelled logout changes nothing.
    // The filter sees every event of the program, so it is there only between the save and
    // the quit.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(
            app, &QGuiApplication::commitDataRequest, this,
            [this, app](QSessionManager&) {
                if (!m_sessionSaved)
                    app->installEventFilter(this);
                m_sessionSaved = true;
            },
            Qt::DirectConnection);
    }
#endif
}

CloseReasons::~CloseReasons()
{
    if (m_writeFd < 0)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &m_previous[i], nullptr);
    g_signalPipe = -1;
    delete m_notifier; // before its descriptor goes
    ::close(m_readFd);
    ::close(m_writeFd);
}

bool CloseReasons::eventFilter(QObject* watched, QEvent* event)
{
    // Delivered directly, before Qt leaves the event loop, so the receiver can still save.
    if (m_sessionSaved && event->type() == QEvent::Quit &&
        watched == QCoreApplication::instance()) {
        m_sessionSaved = false;
        watched->removeEventFilter(this);
        emit closeRequested(CloseReason::SessionEnd);
    }
    return QObject::eventFilter(watched, event);
}

void CloseReasons::DrainPipe()
{
    std::vector<CloseReason> reasons;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t count = ::read(m_readFd, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i) {
            if (const auto reason = ReasonOf(bytes[i]))
                reasons.push_back(*reason);
        }
    }
    // A receiver may well delete us while it closes the program.
    const QPointer<CloseReasons> self(this);
    for (const CloseReason reason : reasons) {
        if (self.isNull())
            return;
        emit closeRequested(reason);
    }
}

} // namespace kalvora
