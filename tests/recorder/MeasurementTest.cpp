#include "platform/TickSecond.h"
#include "recorder/DailyCopy.h"
#include "recorder/Ending.h"
#include "recorder/MeasurementTick.h"
#include "recorder/PrepareStart.h"
#include "recorder/Startup.h"
#include "support/Draws.h"
#include "support/RecordBuilders.h"
#include "support/RecorderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kalvora;
using namespace kalvora::test;

namespace {

class Measurement : public ::testing::Test {
protected:
    RecorderWorld world;

    void Start() { StartMeasuring(world, m_tick); }
    std::string Run(int seconds) { return RunTimer(world, *m_tick, seconds); }

    bool Shown(const std::string& line) const { return HasLine(world.ui.messages, line); }

    std::unique_ptr<MeasurementTick> m_tick;
};

} // namespace

TEST_F(Measurement, AFirstStartRegistersTheUserAndCountsEverySecond)
{
    Start();
    EXPECT_TRUE(Shown("ご利用ありがとうございます。"));
    EXPECT_TRUE(Shown("Kalvora に新規エントリしました。"));
    EXPECT_EQ(world.ui.messages.size(), 7U) << "a new user has MSG off: only the first-start lines";
    EXPECT_EQ(world.host.calls, (std::vector<std::string>{"tray", "start"}));
    EXPECT_EQ(ReadBytes(world.home / "Users.sys").size(), 151U);

    const std::string caption = Run(10);
    EXPECT_EQ(world.state().CurrentSystem.Time, 10);
    EXPECT_EQ(world.state().CurrentPublicSystem.Time, 10);
    // Windows has run for an hour and overlap is 5 minutes: the caption counts from this start.
    EXPECT_EQ(caption, "0：00：10 経過");

    const auto days = ReadDayRecords(world.PersonalFile());
    ASSERT_EQ(days.size(), 1U);
    EXPECT_EQ(days[0].Time, 10);
    EXPECT_EQ(days[0].Times, 1);
    EXPECT_EQ(days[0].Hour[9], 10);
    EXPECT_EQ((ClockMark{days[0].Date.Year, days[0].Date.Month, days[0].Date.Day, 0, 0, 0}),
              (ClockMark{2024, 5, 25, 0, 0, 0}));

    auto stored = world.rec().registry.ReadSystem();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Time, 10);
    EXPECT_FALSE(stored->Completed);
}

TEST_F(Measurement, CountsOncePerWallClockSecondAndCatchesUpAStalledTick)
{
    Start();
    const std::int32_t before = world.state().CurrentSystem.Time;
    world.clock.AdvanceMs(500);
    m_tick->OnTimer();
    world.clock.AdvanceMs(400);
    m_tick->OnTimer(); // same wall-clock second or the next: never more than one count
    world.clock.AdvanceMs(100);
    m_tick->OnTimer();
    EXPECT_EQ(world.state().CurrentSystem.Time - before, 1);

    // The wall clock moves while the tick stands still: nothing is added; then 2 at once.
    world.clock.JumpWall(1);
    m_tick->OnTimer();
    EXPECT_EQ(world.state().CurrentSystem.Time - before, 1);
    world.clock.AdvanceMs(1000);
    m_tick->OnTimer();
    world.clock.AdvanceMs(1000);
    m_tick->OnTimer();
    EXPECT_EQ(world.state().CurrentSystem.Time - before, 3);
}

TEST_F(Measurement, TheTimerIsArmedForJustAfterTheNextWallClockSecond)
{
    Start();
    constexpr int kAfter = MeasurementTick::kWakeAfterSecondMs;
    struct Case {
        int millisecond; // into the wall clock's second at the wake
        int armedMs;
    } cases[] = {
        {kAfter, 1000},      // on time
        {0, 1000 + kAfter},  // the second has only just begun
        {300, 700 + kAfter}, // a late wake
        {999, 1 + kAfter},   // a clock set back to the end of a second
        {kAfter - 1, 1001},  // early by a millisecond
    };
    for (const auto& c : cases) {
        world.clock.SetNow({2024, 5, 25, 9, 0, 30}, c.millisecond);
        EXPECT_EQ(m_tick->NextWakeMs(), c.armedMs) << c.millisecond;
    }
}

TEST_F(Measurement, WakingAsArmedCountsEveryWallClockSecondOnce)
{
    Start();
    FakeClock& clock = world.clock;
    constexpr int kAfter = MeasurementTick::kWakeAfterSecondMs;
    clock.SetNow({2024, 5, 25, 9, 0, 0}, 400);
    const std::int32_t tick0 = TickSecond(clock);
    const std::int32_t time0 = world.state().CurrentSystem.Time;
    const auto secondOfDay = [](const ClockMark& m) {
        return m.Hour * 3600 + m.Minute * 60 + m.Second;
    };

    // How late each wake comes after the time it was armed for, and a clock that is set while
    // it waits; the wake after a set one is aligned again.
    struct Wake {
        int lateMs;
        std::int64_t setByMs;
        int seconds; // wall-clock seconds since the wake before, when the clock was not set
    } wakes[] = {
        {0, 0, 1},    {1, 0, 1},          {40, 0, 1},   {994, 0, 1}, {0, 0, 1},
        {1300, 0, 2}, // a stalled loop: the second it slept through comes with this one
        {0, 0, 1},    {3, -3'600'400, 0}, {0, 0, 1},    {2, 0, 1},   {20, 125'700, 0},
        {0, 0, 1},    {7, 0, 1},          {0, -999, 0}, {0, 0, 1},   {0, 0, 1},
        {3300, 0, 4}, // seconds late: they are booked together and the next wake is aligned
        {0, 0, 1},    {2, 0, 1},          {0, 0, 1},    {5, 0, 1},   {0, 0, 1},
    };
    int armed = m_tick->NextWakeMs(); // as the start arms it
    ClockMark before = clock.Now();
    for (int round = 0; round < 3; ++round) {
        for (const auto& w : wakes) {
            clock.AdvanceMs(armed + w.lateMs);
            clock.JumpWallMs(w.setByMs);
            const ClockMark now = clock.Now();
            if (w.setByMs == 0) {
                EXPECT_EQ(secondOfDay(now) - secondOfDay(before), w.seconds) << w.lateMs;
                EXPECT_EQ(clock.WallMillisecond(), (kAfter + w.lateMs) % 1000) << w.lateMs;
            }
            m_tick->OnTimer();
            // A wake in a second not counted yet counts it.
            EXPECT_EQ(world.state().Ticks.Save.Second, now.Second);
            armed = m_tick->NextWakeMs();
            before = now;
        }
    }
    // Not a tick second lost or booked twice, whatever the wall clock did.
    EXPECT_EQ(world.state().CurrentSystem.Time - time0, TickSecond(clock) - tick0);
}

TEST_F(Measurement, MidnightBooksTheLastSecondsToHour23BeforeTheNewDay)
{
    world.clock.SetNow({2024, 12, 31, 23, 59, 50});
    Start();
    world.state().CurrentSystem.MSG = true;
    Run(12);
    const auto days = ReadDayRecords(world.PersonalFile());
    ASSERT_EQ(days.size(), 2U);
    EXPECT_EQ(days[0].Hour[23], days[0].Time);
    EXPECT_EQ(days[0].Date.Year, 2024);
    EXPECT_EQ(days[1].Date.Year, 2025);
    EXPECT_EQ(days[1].Date.Month, 1);
    EXPECT_EQ(days[1].Date.Day, 1);
    EXPECT_EQ(days[1].Times, 0) << "the new day was started by the tick, not by a start";
    EXPECT_EQ(days[0].Time + days[1].Time, 12);
    EXPECT_EQ(HourSum(days[1]), days[1].Time);
    EXPECT_EQ(world.state().CurrentSystem.Last.Year, 2025);
    EXPECT_TRUE(Shown("あけましておめでとうございます。本年もよろしくお願いします。"));
    EXPECT_NE(std::find(world.ui.calls.begin(), world.ui.calls.end(),
                        "ShowMessage これからも作者ともどもよろしくお願いいたします。 @100000"),
              world.ui.calls.end());
}

TEST_F(Measurement, AClockJumpOfWholeDaysToTheSameMinuteStartsNoNewDay)
{
    Start();
    Run(2);
    world.clock.JumpWall(2 * 86400);
    Run(2);
    EXPECT_EQ(ReadDayRecords(world.PersonalFile()).size(), 1U);
}

TEST_F(Measurement, TimeEventsFireByKeyAtAMinuteChange)
{
    Start();
    RunState& s = world.state();
    s.CurrentSystem.Timer = true;
    const std::string user = world.userName;
    ASSERT_TRUE(world.store->SaveValue("Personal\\" + user + "\\TimeMSG", "直接/毎日/09:01",
                                       "九時一分です"));
    ASSERT_TRUE(world.store->SaveValue("Personal\\" + user + "\\TimeSound", "直接/土曜/09:01",
                                       "Wave 010 /tmp/a b.wav"));
    ASSERT_TRUE(world.store->SaveValue("Personal\\" + user + "\\TimeSound", "直接/毎日/09:02",
                                       "MIDI 000 /tmp/x.mid"));
    ASSERT_TRUE(world.store->SaveValue("Personal\\" + user + "\\TimeSound", "直接/毎日/09:03",
                                       "CD 000 0205"));
    ASSERT_TRUE(
        world.store->SaveValue("Personal\\" + user + "\\TimeSound", "直接/毎日/09:04", "Beep 3"));
    ASSERT_TRUE(world.store->SaveValue("Personal\\" + user + "\\TimeExecute", "直接/毎日/09:04",
                                       "/usr/bin/true"));
    ASSERT_TRUE(
        world.store->SaveValue("Personal\\" + user + "\\TimeMSG", "経過/毎日/00:02", "二分経過"));

    Run(60); // 09:01 (2024-05-25 is a Saturday)
    EXPECT_TRUE(Shown("九時一分です"));
    EXPECT_EQ(world.sound.calls,
              (std::vector<std::string>{"timer wave off", "wave close", "wave open /tmp/a b.wav",
                                        "wave play", "timer wave Stop 10000"}));
    world.sound.calls.clear();
    Run(60);
    EXPECT_EQ(world.sound.calls,
              (std::vector<std::string>{"timer midi off", "midi close", "midi open /tmp/x.mid",
                                        "midi play", "timer midi WaitStopping 1000"}));
    EXPECT_TRUE(Shown("二分経過"));
    world.sound.calls.clear();
    Run(60);
    EXPECT_EQ(world.sound.calls, (std::vector<std::string>{"CD open", "CD play From 02 TO 6",
                                                           "CD close", "timer CD off"}));
    world.sound.calls.clear();
    Run(60);
    EXPECT_EQ(world.sound.calls, (std::vector<std::string>{"beep 3"}));
    EXPECT_EQ(world.launcher.opened, (std::vector<std::string>{"/usr/bin/true"}));
}

TEST_F(Measurement, ElapsedEventsUseTheCaptionTimeAtTheMinuteChange)
{
    struct Case {
        int elapsedAtStart; // seconds of elapsed time when the next minute begins
        bool fires;
    } cases[] = {{5399, false}, {5400, true}, {5459, true}, {5460, false}};
    for (const Case& c : cases) {
        RecorderWorld w;
        w.clock.SetNow({2024, 5, 25, 9, 0, 59});
        const EntryResult entry = PrepareStart(w.rec());
        StartMeasurement(w.rec(), w.host, entry.countersTakenOver);
        w.state().CurrentSystem.Timer = true;
        w.state().Ticks.MinusSecond = TickSecond(w.clock) + 1 - c.elapsedAtStart;
        ASSERT_TRUE(w.store->SaveValue("Personal\\taro\\TimeMSG", "経過/毎日/01:30", "一時間半"));
        MeasurementTick tick(w.state(), w.rec().locations, w.rec().registry, w.rec().records,
                             TickServices{w.clock, w.ui, *w.store, w.sound, w.launcher, w.freeSpace,
                                          w.activeWindow, w.rec().log, w.lockState});
        w.clock.AdvanceMs(1000);
        tick.OnTimer();
        const bool shown = std::find(w.ui.messages.begin(), w.ui.messages.end(), "一時間半") !=
                           w.ui.messages.end();
        EXPECT_EQ(shown, c.fires) << c.elapsedAtStart;
    }
}

TEST_F(Measurement, MilestonesAdvanceAlsoWithoutMessages)
{
    Start();
    RunState& s = world.state();
    s.CurrentSystem.MSG = false;
    s.CurrentSystem.NextPertyTime = 50;
    s.CurrentSystem.Time = 50 * 3600 - 1;
    Run(2);
    EXPECT_EQ(s.CurrentSystem.NextPertyTime, 100);
    EXPECT_EQ(world.ui.messages.size(), 7U);

    s.CurrentSystem.MSG = true;
    s.CurrentSystem.Time = 100 * 3600 - 1;
    Run(2);
    EXPECT_EQ(s.CurrentSystem.NextPertyTime, 500);
    EXPECT_GT(world.ui.messages.size(), 7U);
}

TEST_F(Measurement, TheActiveWindowTitleIsKeptUnlessEmpty)
{
    Start();
    world.activeWindow.title = "テキストエディタ";
    Run(1);
    world.activeWindow.title = "";
    Run(1);
    EXPECT_EQ(world.state().CurrentSystem.ActivedApplication, "テキストエディタ");
}

TEST_F(Measurement, TheActiveWindowTitleIsKeptAsCodePage932HoldsIt)
{
    // So the INI copies and the backup always take it.
    Start();
    world.activeWindow.title = "メモ — 😀";
    Run(1);
    EXPECT_EQ(world.state().CurrentSystem.ActivedApplication, "メモ ― ?");
}

constexpr const char* kLockedLine = "画面がロックされました。ロック中は計測しません。";
constexpr const char* kUnlockedLine = "画面のロックが解除されました。計測を再開します。";
constexpr const char* kLostLine = "画面のロック状態を知らせるサービスとの接続が切れました。"
                                  "ロックは解除されたものとして計測を再開します。";

// A lock of 10 s across an hour change, 10 s measured on either side.
TEST(MeasurementWhileLocked, LockedSecondsAreLeftOutOnlyWhenAsked)
{
    struct Case {
        bool pause;
        LockChange::Cause unlock;
        std::int32_t hour9, hour10;
        std::vector<std::string> lines;
    } cases[] = {
        {false, LockChange::Cause::Signal, 20, 10, {}},
        {true, LockChange::Cause::Signal, 10, 10, {kLockedLine, kUnlockedLine}},
        {true, LockChange::Cause::Lost, 10, 10, {kLockedLine, kLostLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pause << " " << static_cast<int>(c.unlock));
        RecorderWorld w("taro", {2024, 5, 25, 9, 59, 40});
        std::unique_ptr<MeasurementTick> tick;
        StartMeasuring(w, tick);
        w.state().CurrentSystem.PauseWhileLocked = c.pause;
        const RunState& s = w.state();
        const std::int32_t time = s.CurrentSystem.Time;
        const std::int32_t publicTime = s.CurrentPublicSystem.Time;
        const std::size_t shown = w.ui.messages.size();

        RunTimer(w, *tick, 10);
        w.lockState.Set(true, TickSecond(w.clock));
        RunTimer(w, *tick, 10);
        w.lockState.Set(false, TickSecond(w.clock), c.unlock);
        RunTimer(w, *tick, 10);

        EXPECT_EQ(s.CurrentDay.Hour[9], c.hour9);
        EXPECT_EQ(s.CurrentDay.Hour[10], c.hour10);
        EXPECT_EQ(s.CurrentSystem.Time - time, c.hour9 + c.hour10);
        EXPECT_EQ(s.CurrentPublicSystem.Time - publicTime, c.hour9 + c.hour10);
        EXPECT_EQ(s.CurrentDay.Time, c.hour9 + c.hour10);
        const auto days = ReadDayRecords(w.PersonalFile());
        ASSERT_EQ(days.size(), 1U);
        EXPECT_EQ(days[0].Hour[9], c.hour9);
        EXPECT_EQ(w.rec().registry.ReadSystem().value().Time, s.CurrentSystem.Time);
        std::vector<std::string> lines(w.ui.messages.begin() + static_cast<long>(shown),
                                       w.ui.messages.end());
        std::erase(lines, "");
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(tick->OnTimer(), "0：00：30 経過") << "the caption runs on through a lock";
    }
}

// A tick that stood still (a stopped timer, a nested loop) learns of a lock and its end at
// once: only the seconds between them are left out.
TEST(MeasurementWhileLocked, ALockWithinOneLongStepIsLeftOutExactly)
{
    RecorderWorld w;
    std::unique_ptr<MeasurementTick> tick;
    StartMeasuring(w, tick);
    w.state().CurrentSystem.PauseWhileLocked = true;
    RunTimer(w, *tick, 1);
    const std::int32_t time = w.state().CurrentSystem.Time;
    const std::int32_t t = TickSecond(w.clock);
    w.lockState.Set(true, t + 5);
    w.lockState.Set(false, t + 15);
    w.clock.Advance(30);
    tick->OnTimer();
    EXPECT_EQ(w.state().CurrentSystem.Time - time, 20);
}

TEST(MeasurementWhileLocked, NoSourceOfTheLockStateIsToldOnceWhenAsked)
{
    for (const bool pause : {false, true}) {
        RecorderWorld w;
        std::unique_ptr<MeasurementTick> tick;
        StartMeasuring(w, tick);
        w.state().CurrentSystem.PauseWhileLocked = pause;
        w.lockState.known = false;
        RunTimer(w, *tick, 3);
        const auto told = std::count(
            w.ui.messages.begin(), w.ui.messages.end(),
            "画面のロック状態を知らせるサービスが見つからないため、ロック中も計測します。");
        EXPECT_EQ(told, pause ? 1 : 0);
        EXPECT_EQ(w.state().CurrentDay.Time, 3);
    }
}

TEST_F(Measurement, LowFreeSpaceIsToldEveryFifthMinute)
{
    world.clock.SetNow({2024, 5, 25, 9, 4, 58});
    Start();
    world.freeSpace.bytes = 19ULL * 1024 * 1024 + 5;
    Run(3);
    EXPECT_TRUE(
        Shown("Windows ドライブの残り容量が約 19MB "
              "しかありません。支障が無ければ結構ですが、早急に対策することをお勧めします。"));
}

TEST_F(Measurement, ASecondStartReportsTheSystemDownAndTheTotals)
{
    Start();
    world.state().CurrentSystem.MSG = true;
    Run(5); // then the process is killed: nothing marks the end
    world.ui.messages.clear();
    world.Restart();
    Start();
    EXPECT_TRUE(Shown("前回、あなた又は他のユーザーの使用時にｼｽﾃﾑﾀﾞｳﾝ(異常終了)"
                      "しています。ｺﾝﾋﾟｭｰﾀｰのチェックをお勧めします。"));
    EXPECT_TRUE(Shown("前回使用時はｼｽﾃﾑﾀﾞｳﾝしています。キャッシュによる損失がない限り計測時間誤差は"
                      "ほぼありません。"));
    EXPECT_TRUE(Shown("アクティブだったウインドウは取得できませんでした。"));
    EXPECT_TRUE(Shown("今日あなたと一度お会いしていますね。"));
    EXPECT_TRUE(Shown("そのうち、正常終了が 0 回ですからシステムダウンは 1 回起こっています。"));
    EXPECT_TRUE(
        Shown("記録されている使用時間は 5 秒ですから、約 0.00 時間ということになりますね。"));
    EXPECT_TRUE(Shown("記録ファイルサイズはただ今 78B で、1日分のデータが格納されています。"));
    const auto days = ReadDayRecords(world.PersonalFile());
    ASSERT_EQ(days.size(), 1U);
    EXPECT_EQ(days[0].Times, 2);
    EXPECT_EQ(world.state().CurrentPublicSystem.StartingTimes, 2);
}

TEST_F(Measurement, OverlapZeroCountsTheCaptionFromTheStartOfTheSystem)
{
    Start();
    world.state().CurrentSystem.OverLapTime = 0;
    world.rec().registry.WriteSystem(world.state().CurrentSystem);
    world.Restart();
    Start();
    EXPECT_EQ(world.state().Ticks.MinusSecond, 0);
    EXPECT_EQ(Run(1), "1：00：01 経過");
}

TEST_F(Measurement, TwoStartsOnOneDayLeaveOnePairOfDailyCopies)
{
    Start();
    Run(3);
    world.Restart();
    Start();
    Run(3);
    world.Restart();
    Start();
    const std::string folder = world.home / "Personal/taro/";
    EXPECT_EQ(ReadBytes(folder + "2024／05／25.KV_").size(), 78U);
    EXPECT_TRUE(Exists(folder + "2024／05／25.sy_"));
    auto listed = world.files.List(folder, "*");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 3U); // Kalvo.KVD and one pair
    // The copy records a completed run; memory keeps the abnormal end it found.
    EXPECT_NE(ReadBytes(folder + "2024／05／25.sy_").find("Completed=-1"), std::string::npos);
}

TEST_F(Measurement, APartialRecordFileIsNeitherCopiedNorChanged)
{
    Start();
    world.Restart();
    const std::string partial(77, '\x01');
    WriteBytes(world.PersonalFile(), partial);
    Start();
    auto listed = world.files.List(world.home / "Personal/taro/", "*.KV_");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
}

TEST_F(Measurement, ADamagedFileIsToldWithTheBytesItsLastRecordLacks)
{
    struct Case {
        std::size_t size;
        std::size_t recordLength;
        const char* told;
    } cases[] = {
        {77, 78, "は 77 バイトで、78 バイトの記録の末尾 1 バイトが欠けています。"},
        {100, 78, "は 100 バイトで、78 バイトの記録の末尾 56 バイトが欠けています。"},
        {157, 78, "は 157 バイトで、78 バイトの記録の末尾 77 バイトが欠けています。"},
        {300, 151, "は 300 バイトで、151 バイトの記録の末尾 2 バイトが欠けています。"},
    };
    const std::string path = world.home / "Damaged.sys";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        world.ui.messages.clear();
        WriteBytes(path, std::string(c.size, '\x01'));
        EXPECT_TRUE(KeepDamagedFile(world.rec(), path, c.recordLength));
        ASSERT_EQ(world.ui.messages.size(), 2U);
        EXPECT_NE(world.ui.messages[1].find("「" + path + "」" + c.told), std::string::npos)
            << world.ui.messages[1];
    }
    WriteBytes(path, std::string(156, '\x01'));
    EXPECT_FALSE(KeepDamagedFile(world.rec(), path, 78)) << "a whole file is not damaged";
}

TEST_F(Measurement, AFailingRecordFileIsToldOnceAndCaughtUp)
{
    Start();
    world.files.FailPaths("Kalvo.KVD", ENOSPC);
    Run(5);
    EXPECT_EQ(world.ui.boxes.size(), 1U) << "one report, not one per second";
    world.files.Heal();
    Run(1);
    const auto days = ReadDayRecords(world.PersonalFile());
    ASSERT_EQ(days.size(), 1U);
    EXPECT_EQ(days[0].Time, 6) << "the seconds counted while writing failed are not lost";
    EXPECT_TRUE(Shown("記録ファイルへの書き込みが回復しました。"));
}

TEST_F(Measurement, AFailingStoreIsToldOnceAndCaughtUp)
{
    Start();
    const auto before = world.ui.messages.size();
    world.store->FailAfter(0);
    Run(5);
    EXPECT_EQ(world.ui.messages.size(), before + 2) << "an empty line and one report";
    world.store->Heal();
    Run(1);
    auto stored = world.rec().registry.ReadSystem();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Time, 6);
}

TEST_F(Measurement, CountersSaturateInsteadOfWrapping)
{
    Start();
    RunState& s = world.state();
    s.CurrentDay.Hour[9] = 32766;
    s.CurrentSystem.Time = 2147483646;
    Run(3);
    EXPECT_EQ(s.CurrentDay.Hour[9], 32767);
    EXPECT_EQ(s.CurrentSystem.Time, 2147483647);
    const auto overflowLines =
        std::count_if(world.ui.messages.begin(), world.ui.messages.end(), [](const std::string& m) {
            return m.find("記録できる上限") != std::string::npos;
        });
    EXPECT_EQ(overflowLines, 1);
}

TEST_F(Measurement, StartAndEndCountsStopAtTheirLimitWithALineInTheLog)
{
    Start();
    Run(2);
    SystemRecord& system = world.state().CurrentSystem;
    system.StartingTimes = 32767;
    system.EndingTimes = 32767;
    ASSERT_TRUE(world.rec().registry.WriteSystem(system));
    world.Restart();
    auto days = ReadDayRecords(world.PersonalFile());
    ASSERT_EQ(days.size(), 1U);
    days[0].Times = 32767;
    WriteBytes(world.PersonalFile(), PackDayRecords(days));

    Start();
    EXPECT_EQ(world.state().CurrentSystem.StartingTimes, 32767);
    EXPECT_EQ(world.rec().registry.ReadSystem()->StartingTimes, 32767);
    EXPECT_EQ(world.state().CurrentPublicSystem.StartingTimes, 2) << "a count with room goes on";
    EXPECT_EQ(ReadDayRecords(world.PersonalFile()).at(0).Times, 32767);
    EndMeasurement(world.rec(), world.host, Draws({0.5F}, AfterLastDraw::Repeat));
    EXPECT_EQ(world.rec().registry.ReadSystem()->EndingTimes, 32767);

    const std::string log = ReadBytes(world.home / "LogFile.log");
    for (const char* line : {"StartMeasurement: CurrentSystem.StartingTimes は上限の 32767 "
                             "に達しているため増やしませんでした\r\n",
                             "StartMeasurement: CurrentDay.Times は上限の 32767 "
                             "に達しているため増やしませんでした\r\n",
                             "EndMeasurement: CurrentSystem.EndingTimes は上限の 32767 "
                             "に達しているため増やしませんでした\r\n"})
        EXPECT_NE(log.find(Cp932(line)), std::string::npos) << line;
    EXPECT_EQ(log.find("PublicSystem."), std::string::npos) << log;
}

// A file cut short on the day it was written: the start's own write mends it, and a damage
// found again keeps the copy it already has.
TEST_F(Measurement, ATornRecordFileIsMendedAtTheFirstWriteAndCopiedOncePerDamage)
{
    Start();
    Run(3);
    world.Restart();
    const std::string whole = ReadBytes(world.PersonalFile());
    ASSERT_EQ(whole.size(), 78U);
    const std::string torn = whole + std::string(22, '\x07');
    const auto copies = [&] {
        auto listed = world.files.List(world.home / "Personal/taro/", "Kalvo.KVD.damaged-*");
        return listed ? listed->size() : 0U;
    };
    const auto told = [&] {
        return std::count_if(
            world.ui.messages.begin(), world.ui.messages.end(), [](const std::string& m) {
                return m.find("欠けた記録は次の書き込みで上書きします") != std::string::npos;
            });
    };

    struct Case {
        std::string bytes;
        std::size_t copies;
        const char* why;
    } cases[] = {
        {torn, 1, "the first damage is copied"},
        {torn, 1, "the same damaged bytes again keep the copy there is"},
        {whole + std::string(40, '\x09'), 2, "another damage gets its own copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteBytes(world.PersonalFile(), c.bytes);
        world.ui.messages.clear();
        Start();
        EXPECT_EQ(told(), 1);
        EXPECT_EQ(copies(), c.copies);
        EXPECT_EQ(ReadBytes(world.PersonalFile()).size(), 78U) << "mended by the start's write";
        Run(2);
        const auto days = ReadDayRecords(world.PersonalFile());
        ASSERT_EQ(days.size(), 1U);
        EXPECT_EQ(ReadBytes(world.PersonalFile()).size(), 78U);
        world.Restart();
        world.ui.messages.clear();
        Start();
        EXPECT_EQ(told(), 0) << "a mended file is not damaged";
        EXPECT_EQ(copies(), c.copies);
        world.Restart();
    }
}
