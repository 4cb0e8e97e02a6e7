#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kalvora::test {
namespace {

DayRecord Day(std::int32_t y, std::int32_t m, std::int32_t d, std::int16_t times,
              std::initializer_list<std::pair<int, std::int16_t>> hours)
{
    DayRecord r;
    r.Date = ClockMark{y, m, d, 0, 0, 0};
    r.Times = times;
    for (const auto& [h, s] : hours)
        r.Hour[static_cast<std::size_t>(h)] = s;
    r.Time = HourSum(r);
    return r;
}

class CtlStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteBytes(file, PackDayRecords({Day(2024, 2, 3, 2, {{9, 1800}, {10, 3600}}),
                                         Day(2024, 2, 4, 1, {{20, 3000}}),
                                         Day(2024, 2, 3, 5, {{1, 60}}), // a duplicate date
                                         Day(2024, 13, 1, 1, {{1, 99}}),
                                         Day(2023, 12, 31, 3, {{0, 100}})}));
    }
    CommandResult Ctl(std::vector<std::string> args)
    {
        args.insert(args.end(), {"--file", file});
        return RunCtl(home.Path(), args);
    }
    TempFolder home;
    std::string file = home / "Kalvo.KVD";
};

TEST_F(CtlStatsTest, ReportsInEachFormat)
{
    const CommandResult day = Ctl({"report", "day", "--date", "2024-02-03", "--format", "csv"});
    ASSERT_EQ(day.status, 0) << day.err;
    // Every CSV line ends with CR LF, as RFC 4180 has it.
    EXPECT_TRUE(day.out.starts_with("hour,seconds,share\r\n0,0,0.00\r\n"));
    EXPECT_NE(day.out.find("\n9,1800,33.33\r\n10,3600,66.67\r\n"), std::string::npos);

    const CommandResult month = Ctl({"report", "month", "--month", "2024-02", "--format", "csv"});
    ASSERT_EQ(month.status, 0) << month.err;
    // The last of the duplicates wins the table; 29 days in February 2024.
    EXPECT_TRUE(month.out.starts_with("day,seconds,starts,share\r\n1,0,0,0.00\r\n2,0,0,0.00\r\n"
                                      "3,60,5,1.96\r\n4,3000,1,98.04\r\n"));
    EXPECT_TRUE(month.out.ends_with("\n29,0,0,0.00\r\n"));
    const CommandResult yearCsv = Ctl({"report", "year", "--year", "2024", "--format", "csv"});
    EXPECT_TRUE(yearCsv.out.starts_with("month,seconds,starts,share\r\n1,0,0,0.00\r\n"
                                        "2,3060,6,100.00\r\n"));
    EXPECT_EQ(yearCsv.out.find("\n\n"), std::string::npos);
    EXPECT_EQ(std::count(yearCsv.out.begin(), yearCsv.out.end(), '\n'), 13);
    EXPECT_EQ(std::count(yearCsv.out.begin(), yearCsv.out.end(), '\r'), 13);

    const CommandResult json = Ctl({"report", "month", "--month", "2024-02", "--format", "json"});
    // Each row carries its share, as the CSV and the text do.
    EXPECT_TRUE(json.out.starts_with("{\"kind\":\"month\",\"month\":\"2024-02\",\"seconds\":3060,"
                                     "\"starts\":6,\"records\":3,\"days\":[{\"day\":1,"
                                     "\"seconds\":0,\"starts\":0,\"share\":0.00},"));
    EXPECT_NE(json.out.find("{\"day\":3,\"seconds\":60,\"starts\":5,\"share\":1.96},"
                            "{\"day\":4,\"seconds\":3000,\"starts\":1,\"share\":98.04}"),
              std::string::npos);
    const CommandResult year = Ctl({"report", "year", "--year", "2024", "--format", "json"});
    EXPECT_TRUE(year.out.starts_with("{\"kind\":\"year\",\"year\":2024,\"seconds\":3060,"
                                     "\"starts\":6,\"records\":3,\"months\":[{\"month\":1,"
                                     "\"seconds\":0,\"starts\":0,\"share\":0.00},{\"month\":2,"
                                     "\"seconds\":3060,\"starts\":6,\"share\":100.00},"));
    const CommandResult dayJson =
        Ctl({"report", "day", "--date", "2024-02-03", "--format", "json"});
    EXPECT_EQ(dayJson.out, "{\"kind\":\"day\",\"date\":\"2024-02-03\",\"seconds\":5400,"
                           "\"starts\":2,\"hours\":[0,0,0,0,0,0,0,0,0,1800,3600,0,0,0,0,0,0,0,"
                           "0,0,0,0,0,0]}\n");
    const CommandResult text = Ctl({"report", "year", "--year", "2023"});
    EXPECT_NE(text.out.find("累計 100 秒  起動 3 回  記録 1 日"), std::string::npos);
    const CommandResult empty = Ctl({"report", "day", "--date", "1999-01-01", "--format", "csv"});
    EXPECT_TRUE(empty.out.ends_with("\n23,0,0.00\r\n"));
}

TEST_F(CtlStatsTest, GraphWritesThePictureAtItsSizeAndRefusesAZeroMaximum)
{
    struct Case {
        std::vector<std::string> args;
        unsigned width, height;
    };
    const Case cases[] = {{{"day", "--date", "2024-02-03"}, 208, 120},
                          {{"month", "--month", "2024-02", "--kind", "line"}, 264, 144},
                          {{"year", "--year", "2024", "--scale", "2"}, 280, 372}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"graph"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--out", home / "g.png"});
        const CommandResult r = Ctl(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string png = ReadBytes(home / "g.png");
        ASSERT_GT(png.size(), 24U);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        const auto be32 = [&](std::size_t at) {
            return static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24 |
                   static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16 |
                   static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8 |
                   static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
        };
        EXPECT_EQ(be32(16), c.width);
        EXPECT_EQ(be32(20), c.height);
    }
    ExpectCtlFailure(Ctl({"graph", "day", "--max", "0", "--out", home / "z.png"}), "0");
    EXPECT_FALSE(Exists(home / "z.png"));
    ExpectCtlFailure(Ctl({"report", "month", "--month", "2024-13"}), "YYYY-MM");
    ExpectCtlFailure(Ctl({"report", "week"}), "week");
}

} // namespace
} // namespace kalvora::test
