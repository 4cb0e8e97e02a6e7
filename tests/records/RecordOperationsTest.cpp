#include "records/RecordOperations.h"
#include "support/RecordBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kalvora {
namespace {

DayRecord Day(std::int32_t y, std::int32_t m, std::int32_t d, std::int16_t tag = 0)
{
    DayRecord r;
    r.Date = {y, m, d, 9, 0, 0};
    r.Times = tag;
    r.Hour[9] = 100;
    r.Time = 100;
    return r;
}

std::vector<int> Tags(const std::vector<DayRecord>& records)
{
    std::vector<int> tags;
    for (const DayRecord& r : records)
        tags.push_back(r.Times);
    return tags;
}

TEST(SortRecordsTest, WithinOneDateNumbersFollowTextOrder)
{
    // Records 1, 2 and 10 share a date; 3 .. 9 are a day later.
    std::vector<DayRecord> records;
    for (std::int16_t n = 1; n <= 10; ++n)
        records.push_back(n == 1 || n == 2 || n == 10 ? Day(1996, 5, 8, n) : Day(1996, 5, 9, n));
    EXPECT_EQ(Tags(SortedRecords(records)), (std::vector<int>{1, 10, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(SortRecordsTest, DatesWiderThanTheirDigitsKeepEveryRecord)
{
    // "123450508" + "1": the ninth character on would name record 81.
    const std::vector<DayRecord> records = {Day(12345, 5, 8, 1), Day(1996, 5, 8, 2),
                                            Day(-3, 1, 1, 3), Day(1996, 123, 8, 4)};
    std::vector<int> tags = Tags(SortedRecords(records));
    // Text order, as the keys compare: "-0003..." < "12345..." < "199605..." < "1996123...".
    EXPECT_EQ(tags, (std::vector<int>{3, 1, 2, 4}));
    EXPECT_EQ(SortKey(records[0], 1), "1234505081");
    EXPECT_EQ(SortKey(records[2], 30), "-0003010130");
}

TEST(MergeRecordsTest, FoldsOneDateIntoItsFirstRecord)
{
    DayRecord a = Day(1996, 5, 8, 1);
    a.Hour[10] = 3000;
    a.Time = 3100;
    DayRecord b = Day(1996, 5, 8, 2);
    b.Date.Hour = 23; // a different time of day is the same date
    b.Hour[10] = 3000;
    b.Time = 3100;
    const DayRecord other = Day(1996, 5, 7, 5);
    const MergedRecords merged = MergeDays({a, other, b});
    ASSERT_EQ(merged.records.size(), 2U);
    EXPECT_EQ(merged.records[0], other);
    const DayRecord& m = merged.records[1];
    EXPECT_EQ(m.Hour[10], 6000);
    EXPECT_EQ(m.Hour[9], 200);
    EXPECT_EQ(m.Time, 6200);
    EXPECT_EQ(m.Times, 3);
    EXPECT_EQ(m.Date, a.Date);
    EXPECT_TRUE(merged.saturated.empty());
}

TEST(MergeRecordsTest, WithoutDuplicatesItOnlySorts)
{
    const std::vector<DayRecord> records = {Day(1997, 1, 1, 1), Day(1996, 1, 1, 2)};
    const MergedRecords merged = MergeDays(records);
    EXPECT_EQ(merged.records, (std::vector<DayRecord>{records[1], records[0]}));
}

TEST(MergeRecordsTest, SumsBeyondAFieldHoldItsLimit)
{
    DayRecord a = Day(1996, 5, 8, 30000);
    a.Hour[3] = 30000;
    a.Hour[4] = -30000;
    a.Time = 2000000000;
    DayRecord b = a;
    const MergedRecords merged = MergeDays({a, b});
    ASSERT_EQ(merged.records.size(), 1U);
    EXPECT_EQ(merged.records[0].Hour[3], 32767);
    EXPECT_EQ(merged.records[0].Hour[4], -32768);
    EXPECT_EQ(merged.records[0].Times, 32767);
    EXPECT_EQ(merged.records[0].Time, 2147483647);
    std::vector<std::string> fields;
    for (const Saturation& s : merged.saturated)
        fields.push_back(s.field);
    EXPECT_EQ(fields, (std::vector<std::string>{"Time", "Times", "Hour(3)", "Hour(4)"}));
}

TEST(DisposeRecordsTest, RecomputesDayTotalsAndDropsEmptyDays)
{
    DayRecord kept = Day(1996, 5, 8, 4);
    kept.Hour[0] = 50;
    kept.Time = 99999;
    DayRecord empty = Day(1996, 5, 9);
    empty.Hour = {};
    empty.Time = 500;
    DayRecord negative = Day(1996, 5, 10);
    negative.Hour[9] = -200;
    const std::vector<DayRecord> result = DisposedRecords({kept, empty, negative});
    ASSERT_EQ(result.size(), 1U);
    EXPECT_EQ(result[0].Time, 150);
    EXPECT_EQ(result[0].Times, 4);
}

TEST(DeleteRecordTest, RemovesOnlyTheNamedRecord)
{
    const std::vector<DayRecord> records = {Day(1996, 1, 1, 1), Day(1996, 1, 2, 2),
                                            Day(1996, 1, 3, 3)};
    EXPECT_EQ(Tags(WithoutRecord(records, 2)), (std::vector<int>{1, 3}));
    EXPECT_EQ(WithoutRecord(records, 0), records);
    EXPECT_EQ(WithoutRecord(records, 4), records);
    EXPECT_TRUE(WithoutRecord({records[0]}, 1).empty());
}

struct CheckCase {
    const char* name;
    std::int32_t time;
    std::int16_t times;
    std::int16_t hour;
    std::vector<std::string> lines; // for record 2, after a sound record 1
};

TEST(CheckRecordsTest, EachRuleOnItsOwnRecord)
{
    const std::vector<CheckCase> cases = {
        {"limit passes", 86460, 0, 0, {"No.2 のレコードは異常ありません。"}},
        {"one more fails",
         86461,
         0,
         0,
         {"No.2 の合計時間に異常が発見されました。", "ログへ切り捨てます。"}},
        {"zero fails",
         0,
         0,
         0,
         {"No.2 の合計時間に異常が発見されました。", "ログへ切り捨てます。"}},
        {"starts -1",
         100,
         -1,
         0,
         {"No.2 の起動回数に異常が発見されました。", "ログへ切り捨てます。"}},
        {"hour 3604 passes", 3604, 0, 3604, {"No.2 のレコードは異常ありません。"}},
        {"hour 3605", 3605, 0, 3605, {"No.2 の時間別記録に異常がありました。ログへ切り捨てます。"}},
        {"negative hour",
         100,
         0,
         -1,
         {"No.2 の時間別記録に異常がありました。ログへ切り捨てます。"}},
        {"two rules, hours unexamined",
         0,
         -1,
         9999,
         {"No.2 の合計時間に異常が発見されました。", "No.2 の起動回数に異常が発見されました。",
          "ログへ切り捨てます。"}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        DayRecord sound = Day(1996, 5, 8);
        DayRecord tested = Day(1996, 5, 9);
        tested.Time = c.time;
        tested.Times = c.times;
        tested.Hour[9] = c.hour;
        const CheckedRecords checked = CheckRecords({sound, tested});
        std::vector<std::string> lines;
        for (std::size_t i = 2; i < checked.lines.size(); ++i)
            lines.push_back(checked.lines[i].text);
        EXPECT_EQ(lines, c.lines);
        const bool passes = c.lines.size() == 1 && c.lines[0].ends_with("異常ありません。");
        EXPECT_EQ(checked.kept.size(), passes ? 2U : 1U);
        EXPECT_EQ(checked.dropped.size(), passes ? 0U : 1U);
    }
}

TEST(CheckRecordsTest, TheEmptyLineFollowsTheFirstRecordsRuleLines)
{
    DayRecord first = Day(1996, 5, 8);
    first.Time = 0;
    first.Times = -1;
    DayRecord today = Day(2024, 5, 25); // today's record before its first second
    today.Time = 0;
    today.Hour = {};
    const CheckedRecords checked = CheckRecords({first, today});
    std::vector<std::string> lines;
    for (const CheckLine& line : checked.lines)
        lines.push_back(line.empty ? "<empty>" : line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"No.1 の合計時間に異常が発見されました。",
                                               "No.1 の起動回数に異常が発見されました。", "<empty>",
                                               "ログへ切り捨てます。",
                                               "No.2 の合計時間に異常が発見されました。",
                                               "ログへ切り捨てます。"}));
    EXPECT_EQ(checked.droppedNumbers, (std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(checked.kept.empty());
    EXPECT_EQ(CheckSummary(2), "チェックは終了しました。合計 2 個のエラーがありました。");
}

TEST(RecomputeTest, TrialNumbersAndTheRewrittenTotals)
{
    DayRecord a = Day(1996, 5, 8, 3); // hours 100, Time 100
    a.Time = 150;                     // 50 over its hours
    DayRecord b = Day(1996, 5, 9, 2);
    b.Hour[10] = 200; // hours 300, Time 100: 200 under
    SystemRecord system;
    system.Time = 1000;
    system.StartingTimes = 10;
    system.EndingTimes = 8;
    const RecomputeSums sums = SumRecords({a, b});
    EXPECT_EQ(RecomputeReport(system, sums), "ｼｽﾃﾑ時間誤差　　(+-)>>600\n"
                                             "ｼｽﾃﾑ起動回数誤差(+-)>>5\n"
                                             "ﾚｺｰﾄﾞ全体誤差　 (+-)>>-150\n"
                                             "ﾚｺｰﾄﾞ部分誤差合計(+)>>250");
    const SystemRecord after = RecomputedSystem(system, sums);
    EXPECT_EQ(after.Time, 400);
    EXPECT_EQ(after.StartingTimes, 5);
    EXPECT_EQ(after.EndingTimes, 3);
    EXPECT_EQ(RecomputeReport(after, SumRecords(RecomputedRecords({a, b}))),
              "ｼｽﾃﾑ時間誤差　　(+-)>>0\nｼｽﾃﾑ起動回数誤差(+-)>>0\n"
              "ﾚｺｰﾄﾞ全体誤差　 (+-)>>0\nﾚｺｰﾄﾞ部分誤差合計(+)>>0");
    EXPECT_EQ(RecomputedRecords({a, b})[1].Time, 300);
}

TEST(RecomputeTest, WideSumsHoldTheirFieldsLimits)
{
    std::vector<DayRecord> records(3, Day(1996, 5, 8, 20000));
    SystemRecord system;
    system.StartingTimes = -30000;
    system.EndingTimes = 30000;
    const SystemRecord after = RecomputedSystem(system, SumRecords(records));
    EXPECT_EQ(after.StartingTimes, 32767);
    EXPECT_EQ(after.EndingTimes, 32767);
    // An empty file: the totals go to 0, the ends drop by the old starts.
    system.StartingTimes = 7;
    system.EndingTimes = 9;
    system.Time = 55;
    const SystemRecord empty = RecomputedSystem(system, SumRecords({}));
    EXPECT_EQ(empty.Time, 0);
    EXPECT_EQ(empty.StartingTimes, 0);
    EXPECT_EQ(empty.EndingTimes, 2);
}

TEST(RecomputeTest, SumsOfALongHistoryDoNotWrap)
{
    // 25 000 full days: 2 160 000 000 seconds, past what 32 bits hold. Each day total is
    // 2 000 000 000 against its 86 400 seconds of hours.
    DayRecord full = Day(1996, 5, 8, 1);
    full.Hour.fill(3600);
    full.Time = 2'000'000'000;
    const std::vector<DayRecord> records(25'000, full);
    const RecomputeSums sums = SumRecords(records);
    EXPECT_EQ(sums.hourTotal, 2'160'000'000);
    EXPECT_EQ(sums.signedDifference, 25'000 * (2'000'000'000LL - 86'400));
    EXPECT_EQ(sums.absoluteDifference, sums.signedDifference);
    EXPECT_EQ(RecomputedSystem(SystemRecord{}, sums).Time, 2147483647);
    EXPECT_EQ(RecomputeReport(SystemRecord{}, sums),
              "ｼｽﾃﾑ時間誤差　　(+-)>>-2160000000\nｼｽﾃﾑ起動回数誤差(+-)>>-25000\n"
              "ﾚｺｰﾄﾞ全体誤差　 (+-)>>49997840000000\nﾚｺｰﾄﾞ部分誤差合計(+)>>49997840000000");
}

} // namespace
} // namespace kalvora
