#include "stats/Aggregation.h"
#include "base/Calendar.h"

#include <gtest/gtest.h>

#include <limits>

namespace kalvora {
namespace {

DayRecord Day(std::int32_t y, std::int32_t m, std::int32_t d, std::int32_t time,
              std::int16_t times = 1, int hour = 0)
{
    DayRecord r;
    r.Date.Year = y;
    r.Date.Month = m;
    r.Date.Day = d;
    r.Time = time;
    r.Times = times;
    r.Hour[static_cast<std::size_t>(hour)] = static_cast<std::int16_t>(std::min(time, 32767));
    return r;
}

using Strings = std::vector<std::string>;

TEST(DateLists, SortedAsTextWithoutDuplicatesAndOnlyRealDates)
{
    const std::vector<DayRecord> records = {
        Day(1999, 12, 31, 5), Day(1996, 5, 8, 1),  Day(1996, 11, 2, 3), Day(1996, 5, 8, 9),
        Day(1996, 5, 30, 2),  Day(1996, 2, 30, 7), // not a date: only the tables could hold it
        Day(2001, 13, 1, 4),  Day(2001, 0, 1, 4),  Day(1996, 5, 32, 1)};
    EXPECT_EQ(ListRecordYears(records), (Strings{"1996", "1999"}));
    EXPECT_EQ(ListRecordMonths(records, 1996), (Strings{"05", "11"}));
    EXPECT_EQ(ListRecordDays(records, 1996, 5), (Strings{"08", "30"}));
    EXPECT_TRUE(ListRecordDays(records, 2001, 13).empty());
    EXPECT_TRUE(ListRecordYears({}).empty());
}

TEST(Gathering, DuplicatesTheDayShowsTheFirstTheTablesTheLastAndTheCountBoth)
{
    const std::vector<DayRecord> records = {Day(2024, 3, 4, 100, 2), Day(2024, 3, 5, 7),
                                            Day(2024, 3, 4, 300, 5), Day(2024, 4, 1, 11)};
    EXPECT_EQ(FindDayRecord(records, 2024, 3, 4).Time, 100);

    const MonthTable month = GatherMonth(records, 2024, 3, std::nullopt);
    EXPECT_EQ(month.Day(4).Time, 300);
    EXPECT_EQ(month.Day(4).Times, 5);
    EXPECT_EQ(month.Matching, 3);
    EXPECT_EQ(MonthTotal(month).Time, 307);
    EXPECT_EQ(MonthTotal(month).Times, 6);

    const YearTable year = GatherYear(records, 2024, std::nullopt);
    EXPECT_EQ(year.Cell(4, 3).Time, 300);
    EXPECT_EQ(year.Matching, 4);
    EXPECT_EQ(MonthOfYearTotal(year, 3).Time, 307);
    EXPECT_EQ(MonthOfYearTotal(year, 4).Time, 11);
    EXPECT_EQ(YearTotal(year).Time, 318);
    EXPECT_EQ(YearTotal(year).Times, 7);
}

TEST(Gathering, DaysAndMonthsOutsideTheTablesAreLeftOutOfSlotsAndCounts)
{
    const std::vector<DayRecord> records = {Day(2024, 3, 0, 5),  Day(2024, 3, 32, 5),
                                            Day(2024, 3, -7, 5), Day(2024, 13, 1, 5),
                                            Day(2024, 0, 1, 5),  Day(2024, 3, 31, 9)};
    const MonthTable month = GatherMonth(records, 2024, 3, std::nullopt);
    EXPECT_EQ(month.Matching, 1);
    EXPECT_EQ(MonthTotal(month).Time, 9);
    const YearTable year = GatherYear(records, 2024, std::nullopt);
    EXPECT_EQ(year.Matching, 1);
    EXPECT_EQ(YearTotal(year).Time, 9);
}

TEST(Gathering, TodayIsLaidOverEvenInAPeriodWithoutRecords)
{
    TodayOverlay today;
    today.now = ClockMark{2024, 6, 15, 10, 0, 0};
    today.unitToday = Day(2024, 6, 15, 77, 3);
    const std::vector<DayRecord> records = {Day(2024, 5, 2, 10), Day(2024, 6, 15, 40, 1)};

    const MonthTable empty = GatherMonth({}, 2024, 6, today);
    EXPECT_EQ(empty.Day(15).Time, 77);
    EXPECT_EQ(empty.Day(15).Times, 3);
    EXPECT_EQ(empty.Matching, 0);

    MonthTable june = GatherMonth(records, 2024, 6, today);
    EXPECT_EQ(june.Day(15).Time, 77);
    EXPECT_EQ(june.Matching, 1);
    EXPECT_EQ(GatherMonth(records, 2024, 5, today).Day(15).Time, 0);

    YearTable year = GatherYear(records, 2024, today);
    EXPECT_EQ(year.Cell(15, 6).Time, 77);
    EXPECT_EQ(YearTotal(year).Time, 87);
    EXPECT_EQ(GatherYear(records, 2023, today).Matching, 0);

    // The refresh of each second takes the seconds only.
    today.unitToday.Time = 90;
    today.unitToday.Times = 9;
    RefreshToday(june, 2024, 6, today);
    RefreshToday(year, 2024, today);
    EXPECT_EQ(june.Day(15).Time, 90);
    EXPECT_EQ(june.Day(15).Times, 3);
    EXPECT_EQ(year.Cell(15, 6).Time, 90);
    EXPECT_EQ(year.Cell(15, 6).Times, 3);
}

TEST(Gathering, AMissingDayIsBlankWithItsDate)
{
    const DayRecord blank = FindDayRecord({}, 1996, 5, 8);
    EXPECT_EQ(blank.Time, 0);
    EXPECT_EQ(blank.Times, 0);
    EXPECT_EQ(HourSum(blank), 0);
    EXPECT_EQ(blank.Date.Year, 1996);
    EXPECT_EQ(blank.Date.Month, 5);
    EXPECT_EQ(blank.Date.Day, 8);
}

TEST(Gathering, TotalsAreWide)
{
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    std::vector<DayRecord> records;
    for (std::int32_t d = 1; d <= 3; ++d)
        records.push_back(Day(2024, 1, d, big, 32767));
    const MonthTable month = GatherMonth(records, 2024, 1, std::nullopt);
    EXPECT_EQ(MonthTotal(month).Time, 3LL * big);
    EXPECT_EQ(MonthTotal(month).Times, 3 * 32767);
}

TEST(Calendar, MonthLengths)
{
    struct Case {
        std::int32_t year, month, days;
    };
    for (const Case c : {Case{1900, 2, 28}, Case{2000, 2, 29}, Case{2023, 2, 28}, Case{2024, 2, 29},
                         Case{2023, 4, 30}, Case{2023, 12, 31}})
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(Shares, ZeroWholeIsZeroAndTwoDecimalsRoundHalfAwayOnTheDecimalValue)
{
    EXPECT_EQ(FormatFixed2(Share(0, 0)), "0.00");
    EXPECT_EQ(FormatFixed2(Share(5, 0)), "0.00");
    EXPECT_EQ(FormatFixed2(Share(1, 3)), "33.33");
    EXPECT_EQ(FormatFixed2(Share(2, 3)), "66.67");
    EXPECT_EQ(FormatFixed2(Share(7, 7)), "100.00");
    struct Case {
        double value;
        const char* text;
    };
    for (const Case c :
         {Case{3.125, "3.13"}, Case{2.675, "2.68"}, Case{1.005, "1.01"}, Case{0.995, "1.00"},
          Case{99.999, "100.00"}, Case{150, "150.00"}, Case{0, "0.00"}, Case{-0.004, "0.00"},
          Case{-2.5, "-2.50"}, Case{123.45, "123.45"}})
        EXPECT_EQ(FormatFixed2(c.value), c.text) << c.value;
}

} // namespace
} // namespace kalvora
