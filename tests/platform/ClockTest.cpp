#include "platform/TickSecond.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

using namespace kalvora;
using kalvora::test::FakeClock;

TEST(TickSecond, TruncatesMilliseconds)
{
    struct Case {
        std::int64_t ms;
        std::int32_t seconds;
    } cases[] = {
        {0, 0},
        {999, 0},
        {1000, 1},
        {1999, 1},
        {86'400'000, 86400},
        {-999, 0}, // towards zero, as the division of the design does
        {2'147'483'647'999, 2'147'483'647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TickSecond(c.ms), c.seconds) << c.ms;

    FakeClock clock({2024, 1, 1, 0, 0, 0}, 12'345);
    EXPECT_EQ(TickSecond(clock), 12);
}

TEST(FakeClock, AdvanceRollsTheCalendarOver)
{
    struct Case {
        ClockMark from;
        std::int64_t seconds;
        ClockMark to;
    } cases[] = {
        {{2024, 5, 6, 9, 0, 59}, 1, {2024, 5, 6, 9, 1, 0}},
        {{2024, 5, 6, 9, 59, 59}, 1, {2024, 5, 6, 10, 0, 0}},
        {{2024, 5, 6, 23, 59, 59}, 1, {2024, 5, 7, 0, 0, 0}},
        {{2024, 4, 30, 23, 59, 59}, 1, {2024, 5, 1, 0, 0, 0}},
        {{2023, 12, 31, 23, 59, 59}, 1, {2024, 1, 1, 0, 0, 0}},
        {{2024, 2, 28, 23, 59, 59}, 1, {2024, 2, 29, 0, 0, 0}}, // leap year
        {{2023, 2, 28, 23, 59, 59}, 1, {2023, 3, 1, 0, 0, 0}},
        {{2100, 2, 28, 12, 0, 0}, 86400, {2100, 3, 1, 12, 0, 0}},  // century: no leap day
        {{2000, 2, 28, 12, 0, 0}, 86400, {2000, 2, 29, 12, 0, 0}}, // 400 years: leap day
        {{2024, 1, 1, 0, 0, 0}, 366LL * 86400, {2025, 1, 1, 0, 0, 0}},
        {{1999, 12, 31, 23, 0, 0}, 7200, {2000, 1, 1, 1, 0, 0}},
        {{2024, 3, 1, 0, 0, 0}, -1, {2024, 2, 29, 23, 59, 59}},
        {{2024, 1, 1, 0, 0, 0}, -1, {2023, 12, 31, 23, 59, 59}},
        {{2024, 6, 15, 8, 30, 0}, 0, {2024, 6, 15, 8, 30, 0}},
    };
    for (const auto& c : cases) {
        FakeClock clock(c.from, 5'000);
        clock.Advance(c.seconds);
        const ClockMark now = clock.Now();
        EXPECT_EQ(now, c.to) << c.from.Year << "-" << c.from.Month << "-" << c.from.Day << " +"
                             << c.seconds << " gave " << now.Year << "-" << now.Month << "-"
                             << now.Day << " " << now.Hour << ":" << now.Minute << ":"
                             << now.Second;
        EXPECT_EQ(clock.TickCountMs(), 5'000 + c.seconds * 1000);
    }
}

TEST(FakeClock, HalfSecondStepsChangeTheSecondEveryOtherStep)
{
    FakeClock clock;
    clock.SetNow({2024, 1, 1, 9, 0, 0});
    clock.SetTickMs(0);
    std::vector<std::int32_t> seconds;
    for (int step = 0; step < 4; ++step) {
        clock.AdvanceMs(500);
        seconds.push_back(clock.Now().Second);
    }
    EXPECT_EQ(seconds, (std::vector<std::int32_t>{0, 1, 1, 2}));
    EXPECT_EQ(clock.TickCountMs(), 2000);

    // Late in its second, the next half second already crosses into the next one.
    clock.SetNow({2024, 1, 1, 9, 0, 59}, 700);
    clock.AdvanceMs(500);
    EXPECT_EQ(clock.Now(), (ClockMark{2024, 1, 1, 9, 1, 0}));
    clock.AdvanceMs(-500);
    EXPECT_EQ(clock.Now(), (ClockMark{2024, 1, 1, 9, 0, 59}));
}

TEST(FakeClock, EachClockCanMoveAlone)
{
    FakeClock clock({2024, 1, 31, 22, 0, 0}, 10'000);

    // Suspended overnight: the wall clock moves, the tick stands still.
    clock.JumpWall(10 * 3600);
    EXPECT_EQ(clock.Now(), (ClockMark{2024, 2, 1, 8, 0, 0}));
    EXPECT_EQ(clock.TickCountMs(), 10'000);

    // The clock is set back a minute.
    clock.JumpWall(-60);
    EXPECT_EQ(clock.Now(), (ClockMark{2024, 2, 1, 7, 59, 0}));
    EXPECT_EQ(clock.TickCountMs(), 10'000);

    clock.AdvanceTickMs(2'500);
    EXPECT_EQ(clock.Now(), (ClockMark{2024, 2, 1, 7, 59, 0}));
    EXPECT_EQ(clock.TickCountMs(), 12'500);
}
