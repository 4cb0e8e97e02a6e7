#include "platform/qt/SessionLockState.h"
#include "platform/TickSecond.h"
#include "recorder/MeasurementTick.h"
#include "support/FakeClock.h"
#include "support/RecordBuilders.h"
#include "support/RecorderFixture.h"
#include "support/qt/PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace kalvora;
using namespace kalvora::test;

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// A system bus with logind's template and session "c7" of ours, and a session bus that may
// hold a screen saver; the test skips where the tools are missing.
class SessionLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int probe =
            QProcess::execute(kPython, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (probe != 0)
            GTEST_SKIP() << "python3-dbusmock is not installed";
        m_system = std::make_unique<PrivateBus>(QStringLiteral("lock-system"));
        m_session = std::make_unique<PrivateBus>(QStringLiteral("lock-session"));
        if (!m_system->Ready() || !m_session->Ready())
            GTEST_SKIP() << "dbus-daemon cannot be started";
        qputenv("XDG_SESSION_ID", "c7");
    }
    void TearDown() override { qunsetenv("XDG_SESSION_ID"); }

    void StartLogind()
    {
        ASSERT_NE(m_system->StartMock({QStringLiteral("--template"), QStringLiteral("logind")},
                                      true, kLogind),
                  nullptr);
        const QDBusMessage added = m_system->Call(
            kLogind, QStringLiteral("/org/freedesktop/login1"), kMock, QStringLiteral("AddSession"),
            {QStringLiteral("c7"), QStringLiteral("seat0"), static_cast<quint32>(::getuid()),
             QStringLiteral("taro"), true});
        ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    }
    void SetLockedHint(bool locked)
    {
        const QDBusMessage r =
            m_system->Call(kLogind, kSessionPath, QStringLiteral("org.freedesktop.login1.Session"),
                           QStringLiteral("SetLockedHint"), {locked});
        ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    }

    QProcess* StartScreenSaver()
    {
        QProcess* mock = m_session->StartMock({kSaver, kSaverPath, kSaver}, false, kSaver);
        if (mock == nullptr)
            return nullptr;
        const QStringList methods[] = {
            {QStringLiteral("GetActive"), QString(), QStringLiteral("b"),
             QStringLiteral("ret = getattr(self, 'active', False)")},
            {QStringLiteral("SetActive"), QStringLiteral("b"), QString(),
             QStringLiteral("self.active = args[0]; "
                            "self.EmitSignal('', 'ActiveChanged', 'b', [args[0]])")},
        };
        for (const QStringList& m : methods) {
            const QDBusMessage r =
                m_session->Call(kSaver, kSaverPath, kMock, QStringLiteral("AddMethod"),
                                {kSaver, m[0], m[1], m[2], m[3]});
            if (r.type() != QDBusMessage::ReplyMessage)
                return nullptr;
        }
        return mock;
    }
    void SetSaverActive(bool active)
    {
        const QDBusMessage r =
            m_session->Call(kSaver, kSaverPath, kSaver, QStringLiteral("SetActive"), {active});
        ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    }

    std::unique_ptr<SessionLockState> Follow()
    {
        return std::make_unique<SessionLockState>(m_clock, m_system->Bus(), m_session->Bus());
    }
    static bool Reaches(SessionLockState& lock, SessionLockState::Source source)
    {
        return WaitUntil([&] { return lock.CurrentSource() == source; });
    }

    FakeClock m_clock;
    std::unique_ptr<PrivateBus> m_system;
    std::unique_ptr<PrivateBus> m_session;
};

using Source = SessionLockState::Source;
using Cause = LockChange::Cause;

} // namespace

TEST_F(SessionLock, LogindsLockedHintIsFollowedAndALostBusEndsTheLock)
{
    StartLogind();
    auto lock = Follow();
    ASSERT_TRUE(Reaches(*lock, Source::Logind));
    QTest::qWait(100); // the first read of the hint
    EXPECT_TRUE(lock->TakeChanges().empty());

    const std::int32_t t = TickSecond(m_clock);
    SetLockedHint(true);
    ASSERT_TRUE(WaitUntil([&] { return lock->Locked(); }));
    m_clock.Advance(3);
    SetLockedHint(false);
    ASSERT_TRUE(WaitUntil([&] { return !lock->Locked(); }));
    EXPECT_EQ(lock->TakeChanges(),
              (std::vector<LockChange>{{true, t, Cause::Signal}, {false, t + 3, Cause::Signal}}));

    SetLockedHint(true);
    ASSERT_TRUE(WaitUntil([&] { return lock->Locked(); }));
    m_clock.Advance(2);
    m_system->Kill();
    ASSERT_TRUE(WaitUntil([&] {
        auto changes = lock->TakeChanges();
        return !changes.empty() && changes.back() == LockChange{false, t + 5, Cause::Lost};
    }));
    EXPECT_FALSE(lock->Locked());
    EXPECT_TRUE(lock->Known()) << "a lost source was told; it is not a missing one";
}

TEST_F(SessionLock, TheScreenSaverServesWithoutLogindUntilItGoesAway)
{
    QProcess* saver = StartScreenSaver();
    ASSERT_NE(saver, nullptr);
    auto lock = Follow();
    ASSERT_TRUE(Reaches(*lock, Source::ScreenSaver));
    const std::int32_t t = TickSecond(m_clock);
    SetSaverActive(true);
    ASSERT_TRUE(WaitUntil([&] { return lock->Locked(); }));
    m_clock.Advance(4);
    saver->kill();
    ASSERT_TRUE(WaitUntil([&] { return !lock->Locked(); }));
    EXPECT_EQ(lock->TakeChanges(),
              (std::vector<LockChange>{{true, t, Cause::Signal}, {false, t + 4, Cause::Lost}}));
    EXPECT_EQ(lock->CurrentSource(), Source::None);
}

TEST_F(SessionLock, NeitherSourceIsAnUnknownState)
{
    auto lock = Follow();
    ASSERT_TRUE(Reaches(*lock, Source::None));
    EXPECT_FALSE(lock->Known());
    EXPECT_TRUE(lock->TakeChanges().empty());
}

// The whole path: a lock of 10 s on the mock logind while measuring, with the option on and off.
TEST_F(SessionLock, TenLockedSecondsAreMissingFromTheCountersOnlyWithTheOption)
{
    StartLogind();
    for (const bool pause : {true, false}) {
        SCOPED_TRACE(pause);
        RecorderWorld w("taro", {2024, 5, 25, 9, 0, 0});
        std::unique_ptr<MeasurementTick> unused;
        StartMeasuring(w, unused);
        SessionLockState lock(w.clock, m_system->Bus(), m_session->Bus());
        ASSERT_TRUE(Reaches(lock, Source::Logind));
        MeasurementTick tick(w.state(), w.rec().locations, w.rec().registry, w.rec().records,
                             TickServices{w.clock, w.ui, *w.store, w.sound, w.launcher, w.freeSpace,
                                          w.activeWindow, w.rec().log, lock});
        w.state().CurrentSystem.PauseWhileLocked = pause;
        const std::int32_t before = w.state().CurrentSystem.Time;

        RunTimer(w, tick, 5);
        SetLockedHint(true);
        ASSERT_TRUE(WaitUntil([&] { return lock.Locked(); }));
        RunTimer(w, tick, 10);
        SetLockedHint(false);
        ASSERT_TRUE(WaitUntil([&] { return !lock.Locked(); }));
        RunTimer(w, tick, 7);

        const std::int32_t counted = pause ? 12 : 22;
        EXPECT_EQ(w.state().CurrentSystem.Time - before, counted);
        EXPECT_EQ(w.state().CurrentDay.Hour[9], counted);
        const auto days = ReadDayRecords(w.PersonalFile());
        ASSERT_EQ(days.size(), 1U);
        EXPECT_EQ(days[0].Hour[9], counted);
        EXPECT_EQ(HasLine(w.ui.messages, "画面がロックされました。ロック中は計測しません。"),
                  pause);
        EXPECT_EQ(HasLine(w.ui.messages, "画面のロックが解除されました。計測を再開します。"),
                  pause);
    }
}
