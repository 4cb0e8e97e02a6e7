#include "stats/SystemInfo.h"

#include "runtime/RunState.h"

#include <gtest/gtest.h>

using namespace kalvora;

TEST(HundredthsText, RoundsHalfAwayOnTheDecimalValue)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {3.125F, "3.13"}, {20.0F, "20.00"},   {0.0F, "0.00"},    {99.995F, "100.00"},
        {0.145F, "0.15"}, {-3.125F, "-3.13"}, {-0.001F, "0.00"}, {12.344F, "12.34"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HundredthsText(c.value), c.text) << c.value;
}

TEST(DownShare, IsTheShareOfStartsWithoutARegularEnd)
{
    EXPECT_EQ(DownShareText(10, 7), "20.00");
    EXPECT_EQ(DownShareText(32, 30), "3.13"); // one down in 32: exactly 3.125
    EXPECT_EQ(DownShareText(1, 0), "0.00");
    EXPECT_EQ(DownShareText(0, 0), "0.00"); // no start yet: no division
    EXPECT_EQ(DownShareText(0, 5), "0.00");
}

TEST(DescribeUnit, FillsTheSentences)
{
    GroupSystemRecord totals;
    totals.Start = {1996, 5, 18, 19, 56, 0};
    totals.Time = 3725;
    totals.StartingTimes = 10;
    totals.EndingTimes = 7;

    const SystemInfoText info = DescribeUnit(totals, {1996, 5, 19, 0, 0, 1});
    EXPECT_EQ(info.starts, "10");
    EXPECT_EQ(info.downs, "2");
    EXPECT_EQ(info.downShare, "20.00");
    EXPECT_EQ(info.total.hours, "1");
    EXPECT_EQ(info.total.minutes, "2");
    EXPECT_EQ(info.total.seconds, "5");
    EXPECT_EQ(info.startInstant, "1996/5/18  19:56:0");
    EXPECT_FALSE(info.firstDay);
    EXPECT_EQ(info.dayNumber, "2");

    EXPECT_TRUE(DescribeUnit(totals, {1996, 5, 18, 23, 0, 0}).firstDay);
    EXPECT_EQ(DescribeUnit(totals, {1997, 5, 18, 0, 0, 0}).dayNumber, "366");
}

TEST(UnitTotals, ComeFromTheUnitOrForAPersonalUserFromTheSystemRecord)
{
    RunState state;
    state.CurrentSystem.Time = 11;
    state.CurrentSystem.StartingTimes = 3;
    state.CurrentUnitSystem.Time = 22;
    EXPECT_EQ(UnitTotals(state).Time, 11);
    EXPECT_EQ(UnitTotals(state).StartingTimes, 3);
    state.CurrentUser.AccessMode = 1;
    EXPECT_EQ(UnitTotals(state), state.CurrentUnitSystem);
}
