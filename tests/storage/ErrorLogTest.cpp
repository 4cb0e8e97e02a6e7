#include "storage/ErrorLog.h"

#include "base/Cp932.h"
#include "platform/FileSystem.h"
#include "storage/Locations.h"
#include "support/FakeClock.h"
#include "support/FakeSystem.h"
#include "support/Files.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <vector>

using namespace kalvora;
using namespace kalvora::test;

namespace {

const std::string kPreamble =
    "　このファイルは Windows95 環境外では表示か崩れる場合があります。なるべく Windows95 "
    "ｱﾌﾟﾘｹｰｼｮﾝを使ってお読みください。\r\n"
    "　このログは｢Kalvora｣の生成ファイルとして固定幅ﾌｫﾝﾄ用に生成･書き込みされます。固定幅ﾌｫﾝﾄで"
    "表示すると項目がキチンと整理されますが、ﾌﾟﾛﾎﾟｰｼｮﾅﾙ ﾌｫﾝﾄ(ＭＳ Ｐゴシック)などの文字サイズが"
    "変わるﾌｫﾝﾄでの閲覧は多少見難くなります。なるべくＭＳゴシックなどの固定幅ﾌｫﾝﾄを利用して"
    "ご覧ください。\r\n"
    "Written by Kalvora System.\r\n\r\n\r\n";

const std::string kStamp = "\r\n>>ﾛｸﾞの記録日付です\r\n"
                           "UserName                 :taro\r\n"
                           "Year                     :1996\r\n"
                           "Month                    :5\r\n"
                           "Day                      :25\r\n"
                           "Hour                     :9\r\n"
                           "Minute                   :3\r\n"
                           "Second                   :7\r\n"
                           "\r\n\r\n\r\n\r\n";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", at)) {
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

class ErrorLogTest : public ::testing::Test {
protected:
    std::string Text() const
    {
        return FromCp932(ReadBytes(log.LogPath())).value_or("(not code page 932)");
    }

    TempFolder home;
    UserRecord user;
    Locations locations{home.Path(), user};
    FakeClock clock{{1996, 5, 25, 9, 3, 7}, 0};
    FixedUserName userName{"taro"};
    ErrorLog log{PosixFiles(), locations, clock, userName};
};

TEST(LogItem, PadsTheLabelTo25BytesOfCodePage932)
{
    struct Case {
        const char* label;
        const char* value;
        std::string want;
    } cases[] = {
        {"KeepWatchApplication", "True", "KeepWatchApplication     :True"},
        {"Time", "-5", "Time" + std::string(21, ' ') + ":-5"},
        {"不明", "x", "不明" + std::string(21, ' ') + ":x"},   // two bytes a character
        {"ﾚｺｰﾄﾞ", "x", "ﾚｺｰﾄﾞ" + std::string(20, ' ') + ":x"}, // one byte a character
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogItem(c.label, c.value), c.want);
}

TEST_F(ErrorLogTest, OnlyANewLogGetsThePreamble)
{
    {
        auto opened = log.OpenLog();
        ASSERT_TRUE(opened);
        ASSERT_TRUE(opened->Write("one\r\n"));
    }
    {
        auto opened = log.OpenLog();
        ASSERT_TRUE(opened);
        ASSERT_TRUE(opened->Write("two\r\n"));
    }
    EXPECT_EQ(ReadBytes(log.LogPath()), ToCp932(kPreamble + "one\r\ntwo\r\n").value());
}

TEST_F(ErrorLogTest, ErrorBlockDescribesTheAccessedFile)
{
    struct Case {
        const char* fixture;
        std::int64_t number;
        const char* size;
        const char* count;
    } cases[] = {
        {"rec_two.KVD", 3, "156", "2"},
        {"rec_partial.KVD", 1, "100", "1.28205128205128"},
        {nullptr, 1, "Error", "Error"},
    };
    for (const auto& c : cases) {
        const std::string accessed = home / "Kalvo.KVD";
        std::remove(accessed.c_str());
        if (c.fixture != nullptr)
            CopyDataFile(c.fixture, accessed);
        std::remove(log.LogPath().c_str());
        {
            auto opened = log.OpenLog();
            ASSERT_TRUE(opened);
            EXPECT_TRUE(log.WriteErrorBlock(*opened, accessed, c.number, 78, ErrnoError(EIO)));
        }
        const std::string want[] = {
            "UserName      :taro",
            "Date & Time   :1996/5/25 9:3:7",
            "AccessFileName:" + accessed,
            "FileOpenNo    :1",
            "AccessNumber  :" + std::to_string(c.number),
            "ErrorNo       :5",
            "ErrorMessage  :" + ErrnoDescription(EIO),
            std::string("FileSize      :") + c.size,
            std::string("FileEntryCount:") + c.count,
        };
        std::string block;
        for (const auto& line : want)
            block += line + "\r\n";
        EXPECT_EQ(Text(), kPreamble + block);
    }
}

TEST_F(ErrorLogTest, SystemDumpHasEveryKeyAndNoPreamble)
{
    SystemRecord record;
    record.IsAllRight = true;
    record.Start = {1996, 5, 25, 9, 3, 7};
    record.Time = -5;
    record.CloseMSGTime = 2.5F;
    record.Timer = false;
    record.ActivedApplication = "한글 エディタ"; // Hangul has no place in code page 932
    ASSERT_TRUE(log.WriteTextSystem(record, std::string("ピヨが出力した")));

    const std::string text = Text();
    const std::string head = "WriteTextSystem ﾌﾟﾛｼｰｼﾞｬのログです\r\nピヨが出力した\r\n\r\n";
    ASSERT_EQ(text.rfind(head, 0), 0U);
    ASSERT_TRUE(text.ends_with(kStamp));

    const std::vector<std::string> items =
        Lines(text.substr(head.size(), text.size() - head.size() - kStamp.size()));
    std::istringstream keys(
        "IsAllRight StartYear StartMonth StartDay StartHour StartMinute StartSecond LastYear "
        "LastMonth LastDay LastHour LastMinute LastSecond Time StartingTimes EndingTimes "
        "OverLapTime DayGraphMax MonthGraphMax YearGraphMax MSG MSGCount MSGAI "
        "KeepWatchApplication ActivedApplication CheckFreeSpace Timer Completed ShowSysInfo "
        "FileBackup CloseMSG CloseMSGTime InfoFormat NextPertyTime");
    std::vector<std::string> labels;
    for (const auto& item : items)
        labels.push_back(item.substr(0, item.find(' ')));
    const std::vector<std::string> order{std::istream_iterator<std::string>(keys), {}};
    EXPECT_EQ(labels, order);

    for (const auto& want :
         {LogItem("IsAllRight", "True"), LogItem("StartYear", "1996"), LogItem("Time", "-5"),
          LogItem("CloseMSGTime", "2.5"), LogItem("Timer", "False"),
          LogItem("ActivedApplication", "?? エディタ"),
          LogItem("InfoFormat", "\\Hou：#Min：#Sec 経過"), LogItem("NextPertyTime", "50")})
        EXPECT_NE(std::find(items.begin(), items.end(), want), items.end()) << want;
}

TEST_F(ErrorLogTest, RecordDump)
{
    DayRecord record;
    record.Time = 3600;
    record.Times = -1;
    record.Hour[0] = 5;
    record.Hour[23] = -7;
    record.Date = {2024, 2, 29, 8, 0, 0};
    ASSERT_TRUE(log.WriteTextRecord(record, std::nullopt,
                                    std::string("ﾚｺｰﾄﾞﾁｪｯｸで切り捨てたレコードの記録です")));
    ASSERT_TRUE(log.WriteTextRecord(record, 7));

    std::ostringstream hours;
    for (int h = 0; h < 24; ++h) {
        const std::string label = (h < 10 ? "Hour(0" : "Hour(") + std::to_string(h) + ")";
        hours << LogItem(label, std::to_string(record.Hour[static_cast<std::size_t>(h)])) << "\r\n";
    }
    const auto dump = [&](const std::string& captionLine, const std::string& number) {
        return "WriteTextRecord ﾌﾟﾛｼｰｼﾞｬのログです\r\n" + captionLine + "\r\n" +
               LogItem("RecordNo", number) + "\r\n" + LogItem("Year", "2024") + "\r\n" +
               LogItem("Month", "2") + "\r\n" + LogItem("Day", "29") + "\r\n" +
               LogItem("Time", "3600") + "\r\n" + LogItem("Times", "-1") + "\r\n" + hours.str() +
               kStamp;
    };
    EXPECT_EQ(Text(), kPreamble + dump("ﾚｺｰﾄﾞﾁｪｯｸで切り捨てたレコードの記録です\r\n", "不明") +
                          dump("", "7"));
    EXPECT_NE(Text().find("Hour(00)                 :5\r\n"), std::string::npos);
    EXPECT_NE(Text().find("Hour(23)                 :-7\r\n"), std::string::npos);
}

} // namespace
