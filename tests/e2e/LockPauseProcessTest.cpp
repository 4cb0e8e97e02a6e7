#include "e2e/PrivateSession.h"
#include "support/Files.h"
#include "support/KalvoProcess.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

using namespace kalvora::test;

namespace {

using namespace std::chrono_literals;

const std::string kLocked = "画面がロックされました。ロック中は計測しません。";
const std::string kUnlocked = "画面のロックが解除されました。計測を再開します。";
const std::string kLost = "画面のロック状態を知らせるサービスとの接続が切れました。";

// A private bus in the role of the system bus, holding python-dbusmock's logind with a session
// "c7" of ours; the recorder finds it through the variables of Env().
class MockLogind {
public:
    explicit MockLogind(const TempFolder& folder)
    {
        const std::string addressFile = folder / "bus-address";
        m_daemon = SpawnInBackground({"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                                     {}, "/dev/null", addressFile);
        for (int i = 0; i < 500 && m_address.empty(); ++i) {
            std::this_thread::sleep_for(10ms);
            const std::string text = Exists(addressFile) ? ReadBytes(addressFile) : "";
            if (const auto end = text.find('\n'); end != std::string::npos)
                m_address = text.substr(0, end);
        }
        if (m_address.empty())
            return;
        m_mock = SpawnInBackground({"/usr/bin/python3", "-m", "dbusmock", "--template", "logind"},
                                   {"DBUS_SYSTEM_BUS_ADDRESS=" + m_address});
        for (int i = 0; i < 100 && !m_ready; ++i) {
            std::this_thread::sleep_for(50ms);
            m_ready = Call("/org/freedesktop/login1", "org.freedesktop.DBus.Mock.AddSession",
                           {"c7", "seat0", "uint32 0", "taro", "true"});
        }
    }
    ~MockLogind()
    {
        if (m_mock > 0)
            Reap(m_mock, SIGKILL);
        StopBus();
    }

    bool Ready() const { return m_ready; }
    std::string Problem() const { return "bus " + m_address + ": " + m_lastError; }
    std::vector<std::string> Env() const
    {
        return {"DBUS_SYSTEM_BUS_ADDRESS=" + m_address, "DBUS_SESSION_BUS_ADDRESS",
                "XDG_SESSION_ID=c7"};
    }
    bool SetLocked(bool locked)
    {
        return Call("/org/freedesktop/login1/session/c7",
                    "org.freedesktop.login1.Session.SetLockedHint", {locked ? "true" : "false"});
    }
    void StopBus()
    {
        if (m_daemon > 0)
            Reap(m_daemon, SIGKILL);
        m_daemon = -1;
    }

private:
    bool Call(const std::string& path, const std::string& method,
              const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {
            "call",          "--address", m_address,  "--dest", "org.freedesktop.login1",
            "--object-path", path,        "--method", method};
        all.insert(all.end(), args.begin(), args.end());
        const CommandResult r = RunCommand("/usr/bin/gdbus", all);
        m_lastError = r.err;
        return r.status == 0;
    }

    pid_t m_daemon = -1;
    pid_t m_mock = -1;
    std::string m_address;
    bool m_ready = false;
    std::string m_lastError;
};

std::int32_t StoredTime(const TempFolder& home)
{
    return std::stoi(RegGet(home.Path(), "Personal\\" + ProcessUserName() + "\\System", "Time"));
}

bool Eventually(const std::function<bool()>& done, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

// The real recorder on a mock logind: with the option off a lock changes nothing; with it on
// the locked seconds are not counted, and a bus that goes away while locked ends the pause.
TEST(LockPauseProcess, LockedSecondsAreLeftOutOnlyWhenTheUserAsks)
{
    if (!HaveTools({"dbus-daemon", "gdbus"}) ||
        RunCommand("/usr/bin/python3", {"-c", "import dbusmock"}).status != 0)
        GTEST_SKIP() << "needs dbus-daemon, gdbus and python3-dbusmock";
    TempFolder home;
    MockLogind logind(home);
    ASSERT_TRUE(logind.Ready()) << logind.Problem();
    const std::string system = "Personal\\" + ProcessUserName() + "\\System";
    {
        KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal1.txt", logind.Env());
        ASSERT_TRUE(kalvo.WaitFor("に新規エントリしました。", 20)) << kalvo.Journal();
        ASSERT_TRUE(logind.SetLocked(true));
        std::this_thread::sleep_for(1s);
        const std::int32_t before = StoredTime(home);
        std::this_thread::sleep_for(3s);
        EXPECT_GE(StoredTime(home) - before, 2) << "the option is off: a lock is counted";
        ASSERT_TRUE(logind.SetLocked(false));
        EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0);
        EXPECT_EQ(kalvo.Journal().find(kLocked), std::string::npos) << kalvo.Journal();
    }
    ASSERT_EQ(RunCtl(home.Path(), {"reg", "set", system, "PauseWhileLocked", "True"}).status, 0);

    KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal2.txt", logind.Env());
    const std::int32_t first = StoredTime(home);
    ASSERT_TRUE(Eventually([&] { return StoredTime(home) > first; }, 20)) << kalvo.Journal();
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(logind.SetLocked(true));
    ASSERT_TRUE(kalvo.WaitFor(kLocked, 5)) << kalvo.Journal();
    std::this_thread::sleep_for(1s);
    const std::int32_t locked = StoredTime(home);
    std::this_thread::sleep_for(10s);
    EXPECT_LE(StoredTime(home) - locked, 0) << "nothing is counted while locked";
    ASSERT_TRUE(logind.SetLocked(false));
    ASSERT_TRUE(kalvo.WaitFor(kUnlocked, 5)) << kalvo.Journal();
    const std::int32_t unlocked = StoredTime(home);
    std::this_thread::sleep_for(3s);
    EXPECT_GE(StoredTime(home) - unlocked, 2) << "counting goes on after the unlock";

    ASSERT_TRUE(logind.SetLocked(true));
    ASSERT_TRUE(Eventually([&] { return Count(kalvo.Journal(), kLocked) == 2; }, 5))
        << kalvo.Journal();
    logind.StopBus();
    ASSERT_TRUE(kalvo.WaitFor(kLost, 5)) << kalvo.Journal();
    const std::int32_t lost = StoredTime(home);
    std::this_thread::sleep_for(3s);
    EXPECT_GE(StoredTime(home) - lost, 2) << "a lost bus counts as unlocked";

    EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0) << kalvo.Journal();
    EXPECT_EQ(RegGet(home.Path(), system, "Completed"), "True");
    EXPECT_EQ(RegGet(home.Path(), system, "StartingTimes"), "2");
    EXPECT_EQ(RegGet(home.Path(), system, "EndingTimes"), "2");
}
