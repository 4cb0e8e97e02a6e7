#include "recorder/FleetPusher.h"
#include "recorder/Ending.h"
#include "recorder/MeasurementTick.h"
#include "storage/ErrorLog.h"
#include "support/Draws.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/RecorderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kalvora;
using namespace kalvora::test;

namespace {

constexpr const char* kKalvoctl = "/opt/kalvora/kalvoctl";
const std::string kDown = "フリートのサーバーへ記録を送れません";
const std::string kBack = "フリートのサーバーへの送信が回復しました。";

// Counts the reads of the fleet connection; the tick's own store work goes elsewhere.
class CountingStore final : public FaultySettingsStore {
public:
    using FaultySettingsStore::FaultySettingsStore;
    Result<std::string> GetValue(const std::string& section, const std::string& key,
                                 const std::string& defaultText) override
    {
        if (section == "Fleet")
            ++fleetReads;
        return FaultySettingsStore::GetValue(section, key, defaultText);
    }
    int fleetReads = 0;
};

class FleetPush : public ::testing::Test {
protected:
    // Ten seconds before an hour change.
    RecorderWorld world{"taro", {2024, 5, 25, 9, 59, 50}};
    FakeChildProcesses children;
    CountingStore store{*world.store};
    std::unique_ptr<MeasurementTick> tick;
    std::unique_ptr<FleetPusher> fleet;

    void Connect(const std::string& conninfo = "postgresql://db.example/kalvora")
    {
        ASSERT_TRUE(world.store->SaveValue("Fleet", "Conninfo", conninfo));
    }
    void Start()
    {
        StartMeasuring(world, tick);
        fleet = std::make_unique<FleetPusher>(store, children, world.ui, world.rec().log,
                                              world.clock, kKalvoctl, world.home.Path());
        tick->SetFleet(fleet.get());
    }
    void Run(int seconds) { RunTimer(world, *tick, seconds); }
    // Over the next hour change; the hour between passes as a suspended machine's would.
    void NextHour()
    {
        ClockMark now = world.clock.Now();
        const int left = (59 - now.Minute) * 60 + (59 - now.Second);
        world.clock.JumpWall(left - 2);
        Run(3);
    }
    void End()
    {
        EndMeasurement(world.rec(), world.host, Draws({0.5F}, AfterLastDraw::Repeat), fleet.get());
    }

    std::size_t Watched() const
    {
        return static_cast<std::size_t>(std::count_if(children.started.begin(),
                                                      children.started.end(),
                                                      [](const auto& s) { return !s.detached; }));
    }
    std::size_t Detached() const { return children.started.size() - Watched(); }
    std::vector<std::string> FleetLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& m : world.ui.messages)
            if (m.find("フリート") != std::string::npos)
                lines.push_back(m);
        return lines;
    }
    std::string Log() const { return ReadBytes(world.home / "LogFile.log"); }
};

} // namespace

TEST_F(FleetPush, AConnectedFolderPushesAtEachHourChangeAndAtTheEnd)
{
    Connect();
    Start();
    // The second of the hour change is on disk before the push can read it.
    std::vector<std::int32_t> onDisk;
    children.whenStarted = [&] {
        onDisk.push_back(ReadDayRecords(world.PersonalFile()).at(0).Time);
        onDisk.push_back(world.state().CurrentDay.Time);
    };
    Run(5);
    EXPECT_TRUE(children.started.empty()) << "nothing within the hour";
    Run(10);
    ASSERT_EQ(children.started.size(), 1U);
    const ChildCommand push = children.started[0].command;
    EXPECT_FALSE(children.started[0].detached);
    EXPECT_EQ(push.program, kKalvoctl);
    EXPECT_EQ(push.arguments, (std::vector<std::string>{"fleet", "push", "--quiet"}));
    EXPECT_EQ(push.environment, (std::vector<std::pair<std::string, std::string>>{
                                    {"KALVORA_HOME", world.home.Path()}}));
    children.End(0);
    Run(120);
    EXPECT_EQ(children.started.size(), 1U);
    NextHour();
    EXPECT_EQ(Watched(), 2U);
    children.End(0);
    End();
    EXPECT_EQ(Watched(), 2U);
    ASSERT_EQ(Detached(), 1U);
    EXPECT_EQ(children.started.back().command.arguments, push.arguments);
    EXPECT_TRUE(FleetLines().empty());
}

TEST_F(FleetPush, TheConnectionIsReadAtTheStartAndAtHourChangesOnly)
{
    Start();
    EXPECT_EQ(store.fleetReads, 1);
    Run(5);
    EXPECT_EQ(store.fleetReads, 1) << "no store read per second";
    Run(10);
    EXPECT_EQ(store.fleetReads, 2);
    EXPECT_TRUE(children.started.empty()) << "not connected";

    // Connected while running: taken up at the next hour change, not before.
    Connect();
    Run(120);
    EXPECT_EQ(store.fleetReads, 2);
    EXPECT_TRUE(children.started.empty());
    NextHour();
    EXPECT_EQ(Watched(), 1U);
    children.End(0);

    // An empty value is no connection; the end uses what the last hour change read.
    Connect("");
    NextHour();
    EXPECT_EQ(Watched(), 1U);
    End();
    EXPECT_EQ(Detached(), 0U);
    EXPECT_EQ(store.fleetReads, 4);
}

TEST_F(FleetPush, OnePushAtATimeAndTheTickNeverWaitsForIt)
{
    Connect();
    Start();
    Run(15);
    ASSERT_EQ(Watched(), 1U);
    const std::int32_t before = world.state().CurrentSystem.Time;
    NextHour();
    NextHour();
    EXPECT_EQ(Watched(), 1U) << "a push still running is not followed by another";
    EXPECT_EQ(world.state().CurrentSystem.Time - before, 6) << "the tick counts on meanwhile";
    End();
    EXPECT_EQ(Detached(), 0U) << "nor by the end's";
    EXPECT_TRUE(std::any_of(world.ui.messages.begin(), world.ui.messages.end(),
                            [](const std::string& m) { return m.rfind("ご使用時間は ", 0) == 0; }));

    // It ends after the recorder's end: told as any other, and nothing more is started.
    children.End(1, "kalvoctl: サーバーが応答しません");
    EXPECT_EQ(FleetLines().size(), 1U);
    EXPECT_EQ(children.started.size(), 1U);
}

TEST_F(FleetPush, AnOutageIsToldOnceWhenItBeginsAndOnceWhenItEnds)
{
    struct Push {
        int exitCode;
        std::string errorLine;
    };
    const std::vector<Push> pushes = {
        {1, "kalvoctl: サーバーに接続できません: db.example"},
        {1, "kalvoctl: サーバーに接続できません: db.example"},
        {-1, ""},
        {0, ""},
        {0, ""},
        {2, ""},
        {1, "kalvoctl: 別の行"},
        {0, ""},
    };
    Connect();
    Start();
    Run(15);
    for (const Push& p : pushes) {
        ASSERT_EQ(children.running.size(), 1U);
        children.End(p.exitCode, p.errorLine);
        NextHour();
    }
    const std::vector<std::string> told = {
        kDown + " (kalvoctl: サーバーに接続できません: "
                "db.example)。計測は続けていて、毎時送り直します。",
        kBack,
        kDown + " (kalvoctl の終了コード 2)。計測は続けていて、毎時送り直します。",
        kBack,
    };
    EXPECT_EQ(FleetLines(), told);
    // The same lines in the log, one each, after a stamp "2024/05/25 10:00:05 ".
    std::vector<std::string> logged;
    const std::string log = Log();
    for (std::size_t at = 0, next; (next = log.find("\r\n", at)) != std::string::npos;
         at = next + 2) {
        const std::string line = log.substr(at, next - at);
        if (line.find(LogBytes("フリート")) != std::string::npos)
            logged.push_back(line.substr(20));
    }
    std::vector<std::string> expected;
    for (const std::string& line : told)
        expected.push_back(LogBytes(line));
    EXPECT_EQ(logged, expected);
    // Stamped with the hour change whose push ended, one line each.
    EXPECT_NE(log.find("2024/05/25 10:00:"), std::string::npos) << log;
}

TEST(FleetPushEnd, APushThatCannotStartIsToldUnlessTheOutageWasAlready)
{
    for (const bool failingBefore : {false, true}) {
        SCOPED_TRACE(failingBefore);
        RecorderWorld fresh{"taro", {2024, 5, 25, 9, 59, 50}};
        FakeChildProcesses kids;
        CountingStore counted{*fresh.store};
        ASSERT_TRUE(fresh.store->SaveValue("Fleet", "Conninfo", "service=kalvora"));
        std::unique_ptr<MeasurementTick> t;
        StartMeasuring(fresh, t);
        FleetPusher pusher(counted, kids, fresh.ui, fresh.rec().log, fresh.clock, kKalvoctl,
                           fresh.home.Path());
        t->SetFleet(&pusher);
        RunTimer(fresh, *t, 15);
        ASSERT_EQ(kids.running.size(), 1U);
        kids.End(failingBefore ? 1 : 0, "kalvoctl: 接続できません");
        kids.detachedError = Error{2, "起動できません: kalvoctl (No such file or directory)"};
        EndMeasurement(fresh.rec(), fresh.host, Draws({0.5F}, AfterLastDraw::Repeat), &pusher);
        std::size_t down = 0;
        for (const std::string& m : fresh.ui.messages)
            down += m.rfind(kDown, 0) == 0 ? 1U : 0U;
        EXPECT_EQ(down, 1U);
        EXPECT_EQ(pusher.Failing(), true);
    }
}
