#include "platform/qt/CloseReasons.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <csignal>
#include <vector>

#include <gtest/gtest.h>

using namespace kalvora;

namespace {

struct Recorded {
    explicit Recorded(CloseReasons& reasons)
    {
        QObject::connect(&reasons, &CloseReasons::closeRequested, &reasons,
                         [this](CloseReason reason) { got.push_back(reason); });
    }
    bool WaitFor(std::size_t count)
    {
        const QDeadlineTimer deadline(5000);
        while (got.size() < count && !deadline.hasExpired())
            QTest::qWait(5);
        return got.size() >= count;
    }
    std::vector<CloseReason> got;
};

void MarkSignal(int) {}

} // namespace

TEST(PlatformCloseReasons, SignalsArriveThroughTheEventLoop)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    struct Case {
        int signo;
        CloseReason reason;
    } cases[] = {
        {SIGTERM, CloseReason::Terminate},
        {SIGHUP, CloseReason::Hangup},
        {SIGINT, CloseReason::Interrupt},
    };
    CloseReasons reasons;
    ASSERT_TRUE(reasons.WatchesSignals());
    Recorded recorded(reasons);
    for (const auto& c : cases) {
        const std::size_t before = recorded.got.size();
        ASSERT_EQ(std::raise(c.signo), 0);
        // Nothing may happen inside the handler; the event loop delivers it.
        EXPECT_EQ(recorded.got.size(), before) << c.signo;
        ASSERT_TRUE(recorded.WaitFor(before + 1)) << c.signo;
        EXPECT_EQ(recorded.got.back(), c.reason) << c.signo;
    }
}

TEST(PlatformCloseReasons, EveryRequestIsReportedInOrder)
{
    CloseReasons reasons;
    Recorded recorded(reasons);
    std::raise(SIGTERM);
    std::raise(SIGTERM);
    std::raise(SIGHUP);
    ASSERT_TRUE(recorded.WaitFor(3));
    QTest::qWait(20);
    EXPECT_EQ(recorded.got,
              (std::vector<CloseReason>{CloseReason::Terminate, CloseReason::Terminate,
                                        CloseReason::Hangup}));
}

TEST(PlatformCloseReasons, PreviousHandlersComeBack)
{
    struct sigaction mine {};
    mine.sa_handler = MarkSignal;
    sigemptyset(&mine.sa_mask);
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGHUP, &mine, &saved), 0);
    {
        const CloseReasons reasons;
        struct sigaction during {};
        sigaction(SIGHUP, nullptr, &during);
        EXPECT_NE(during.sa_handler, &MarkSignal);
    }
    struct sigaction after {};
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, &MarkSignal);
    sigaction(SIGHUP, &saved, nullptr);

    // A later object takes the signals again.
    CloseReasons again;
    EXPECT_TRUE(again.WatchesSignals());
}
