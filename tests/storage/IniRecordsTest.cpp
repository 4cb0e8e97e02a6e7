#include "storage/IniRecords.h"

#include "platform/FileSystem.h"
#include "storage/IniFile.h"
#include "support/Files.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace kalvora;
using kalvora::test::Cp932;
using kalvora::test::Exists;
using kalvora::test::ReadBytes;
using kalvora::test::TempFolder;
using kalvora::test::WriteBytes;

namespace {

SystemRecord SampleSystem()
{
    SystemRecord s;
    s.IsAllRight = true;
    s.Start = {1998, 4, 1, 9, 30, 0};
    s.Last = {2024, 12, 31, 23, 59, 58};
    s.Time = 2147483647;
    s.StartingTimes = 12;
    s.EndingTimes = -3;
    s.OverLapTime = 5;
    s.MonthGraphMax = 86400;
    s.YearGraphMax = 2678400;
    s.MSG = true;
    s.MSGCount = 3;
    s.MSGAI = false;
    s.ActivedApplication = "ﾒﾓ帳 - 山田";
    s.CheckFreeSpace = false;
    s.Timer = false;
    s.ShowSysInfo = false;
    s.CloseMSGTime = 2.5F;
    s.NextPertyTime = 100;
    s.PauseWhileLocked = true;
    return s;
}

class IniRecordsTest : public ::testing::Test {
protected:
    TempFolder home;
    FileSystem& fs = PosixFiles();
};

} // namespace

TEST_F(IniRecordsTest, SystemRecordKeysInOrderWithIniFormsAndBack)
{
    ASSERT_TRUE(WriteSystemIni(fs, home.Path(), SampleSystem()));
    const std::string want = Cp932("[Public]\r\n"
                                   "IsAllRight=-1\r\n"
                                   "StartYear=1998\r\nStartMonth=4\r\nStartDay=1\r\n"
                                   "StartHour=9\r\nStartMinute=30\r\nStartSecond=0\r\n"
                                   "LastYear=2024\r\nLastMonth=12\r\nLastDay=31\r\n"
                                   "LastHour=23\r\nLastMinute=59\r\nLastSecond=58\r\n"
                                   "Time=2147483647\r\n"
                                   "StartingTimes=12\r\nEndingTimes=-3\r\nOverLapTime=5\r\n"
                                   "DayGraphMax=3600\r\nMonthGraphMax=86400\r\n"
                                   "YearGraphMax=2678400\r\n"
                                   "MSG=-1\r\nMSGCount=3\r\nMSGAI=0\r\n"
                                   "KeepWatchApplication=-1\r\n"
                                   "ActivedApplication=ﾒﾓ帳 - 山田\r\n"
                                   "CheckFreeSpace=0\r\nTimer=0\r\nCompleted=-1\r\n"
                                   "ShowSysInfo=0\r\nFileBackup=-1\r\nCloseMSG=-1\r\n"
                                   "CloseMSGTime=2.5\r\n"
                                   "InfoFormat=\\Hou：#Min：#Sec 経過\r\n"
                                   "NextPertyTime=100\r\n"
                                   "PauseWhileLocked=-1\r\n");
    EXPECT_EQ(ReadBytes(home / "System.ini"), want);

    SystemRecord expected = SampleSystem();
    expected.CloseMSGTime = 2.0F; // read as an integer
    EXPECT_EQ(ReadSystemIni(fs, home.Path()).value(), expected);
}

TEST_F(IniRecordsTest, SystemReadDefaultsDifferFromTheRegistryRead)
{
    SystemRecord defaults; // the absent-key defaults, except the two below
    defaults.OverLapTime = 0;
    defaults.EndingTimes = 0;

    EXPECT_EQ(ReadSystemIni(fs, home.Path()).value(), defaults);
    EXPECT_FALSE(Exists(home / "System.ini"));

    const std::string file = home / "2024-05-01.sy_";
    WriteBytes(file, "[Public]\r\nStartingTimes=12\r\nTime=12abc\r\n");
    SystemRecord partial = defaults;
    partial.StartingTimes = 12;
    partial.Time = 12;
    EXPECT_EQ(ReadSystemIni(fs, home.Path(), file).value(), partial);
}

TEST_F(IniRecordsTest, UnitRecordsOfTwoGroupsShareOneFile)
{
    GroupSystemRecord a;
    a.Start = {2020, 1, 2, 3, 4, 5};
    a.Time = 1000;
    a.StartingTimes = 7;
    a.EndingTimes = 6;
    GroupSystemRecord b;
    b.Last = {2021, 6, 7, 8, 9, 10};
    b.Time = 2000;
    b.Completed = false;
    GroupSystemRecord pub;
    pub.Time = 3000;

    ASSERT_TRUE(WriteUnitSystemIni(fs, home.Path(), a, std::nullopt, "A"));
    ASSERT_TRUE(WriteUnitSystemIni(fs, home.Path(), b, std::nullopt, "B"));
    ASSERT_TRUE(WriteUnitSystemIni(fs, home.Path(), pub));
    ASSERT_TRUE(WriteUnitSystemIni(fs, home.Path(), a, std::nullopt, "a")); // rewrites A

    EXPECT_EQ(ReadUnitSystemIni(fs, home.Path(), std::nullopt, "A").value(), a);
    EXPECT_EQ(ReadUnitSystemIni(fs, home.Path(), std::nullopt, "B").value(), b);
    EXPECT_EQ(ReadUnitSystemIni(fs, home.Path()).value(), pub);
    EXPECT_EQ(ReadUnitSystemIni(fs, home.Path(), std::nullopt, "C").value(), GroupSystemRecord{});

    const std::string bytes = ReadBytes(home / "GroupSystem.ini");
    EXPECT_EQ(bytes.find("[B]\r\nStartYear=0\r\n"), bytes.find("[B]"));
    EXPECT_NE(bytes.find("Time=2000\r\nStartingTimes=0\r\nEndingTimes=0\r\nCompleted=0\r\n"),
              std::string::npos);
    EXPECT_EQ(bytes.find("[a]"), std::string::npos);
}

TEST_F(IniRecordsTest, PublicSystemNumbersAsTextAndItsDefaults)
{
    PublicSystemRecord p;
    p.Version = 210;
    p.Path = "/home/山田/Kalvora/";
    p.Time = 86400;
    p.StartingTimes = 30;
    p.EndingTimes = 29;
    p.Completed = false;
    ASSERT_TRUE(WritePublicSystemIni(fs, p, home / "PublicSystem.ini"));
    EXPECT_EQ(ReadBytes(home / "PublicSystem.ini"),
              Cp932("[Public]\r\nVersion=210\r\nPath=/home/山田/Kalvora/\r\nTime=86400\r\n"
                    "StartingTimes=30\r\nEndingTimes=29\r\nCompleted=0\r\n"));
    EXPECT_EQ(ReadPublicSystemIni(fs, home.Path()).value(), p);

    const PublicSystemRecord absent = ReadPublicSystemIni(fs, home.Path(), home / "No.ini").value();
    EXPECT_EQ(absent, PublicSystemRecord{}); // "Path" is "" here, not the program folder
    EXPECT_FALSE(Exists(home / "No.ini"));
}

TEST_F(IniRecordsTest, TickCountersRoundTripInWritingOrder)
{
    TickCounters t;
    t.SecondInTime = 100;
    t.MinuteInTime = 90;
    t.HourInTime = 80;
    t.DayInTime = 70;
    t.SystemInTime = 60;
    t.Save = {2024, 5, 6, 7, 8, 9};
    t.MinusSecond = -1;
    t.InputedPassWord = true;
    ASSERT_TRUE(WritePublic(fs, home.Path(), t));
    EXPECT_EQ(ReadBytes(home / "Public.ini"),
              "[Public]\r\nSecondInTime=100\r\nMinuteInTime=90\r\nHourInTime=80\r\n"
              "DayInTime=70\r\nSystemInTime=60\r\nSave.Second=9\r\nSave.Minute=8\r\n"
              "Save.Hour=7\r\nSave.Day=6\r\nSave.Month=5\r\nSave.Year=2024\r\n"
              "MinusSecond=-1\r\nInputedPassWord=-1\r\n");
    EXPECT_EQ(ReadPublic(fs, home.Path()).value(), t);

    const std::string only = home / "Only.ini";
    WriteBytes(only, "[Public]\r\nInputedPassWord=0\r\n");
    EXPECT_EQ(ReadPublic(fs, home.Path(), only).value(), TickCounters{});
}

TEST_F(IniRecordsTest, MissingPasswordFlagFailsTheTickRead)
{
    for (const std::string& bytes : {std::string("[Public]\r\nSecondInTime=5\r\n"),
                                     std::string("[Other]\r\nInputedPassWord=-1\r\n")}) {
        WriteBytes(home / "Public.ini", bytes);
        auto read = ReadPublic(fs, home.Path());
        ASSERT_FALSE(read.has_value()) << bytes;
        EXPECT_NE(read.error().description.find("InputedPassWord"), std::string::npos);
    }
    EXPECT_FALSE(ReadPublic(fs, home.Path(), home / "Absent.ini").has_value());
}

TEST_F(IniRecordsTest, StoredTextThatDoesNotConvertFailsTheRead)
{
    const std::string file = home / "Broken.ini";
    WriteBytes(file, "[taro]\r\nMSG=maybe\r\n[A]\r\nCompleted=yes\r\n"
                     "[P]\r\nCompleted=\r\n[Big]\r\nStartingTimes=70000\r\n");

    struct Case {
        Error error;
        const char* section;
        const char* key;
        const char* text;
    } cases[] = {
        {ReadSystemIni(fs, home.Path(), file, "taro").error(), "[taro]", "MSG", "\"maybe\""},
        {ReadUnitSystemIni(fs, home.Path(), file, "A").error(), "[A]", "Completed", "\"yes\""},
        {ReadPublicSystemIni(fs, home.Path(), file, "P").error(), "[P]", "Completed", "\"\""},
        {ReadUnitSystemIni(fs, home.Path(), file, "Big").error(), "[Big]", "StartingTimes",
         "70000"},
    };
    for (const Case& c : cases) {
        const std::string& text = c.error.description;
        EXPECT_NE(text.find(file), std::string::npos) << text;
        EXPECT_NE(text.find(c.section), std::string::npos) << text;
        EXPECT_NE(text.find(c.key), std::string::npos) << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
    EXPECT_EQ(cases[0].error.code, kCodeBadValue);
    EXPECT_EQ(cases[3].error.code, 6); // overflow of a 16-bit field
}

TEST_F(IniRecordsTest, RefusedValueLeavesTheWholeRecordUnwritten)
{
    const std::string file = home / "System.ini";
    ASSERT_TRUE(WriteSystemIni(fs, home.Path(), SampleSystem()));
    const std::string before = ReadBytes(file);

    SystemRecord changed = SampleSystem();
    changed.Time = 5;
    changed.ActivedApplication = "emoji 😀 title";
    auto written = WriteSystemIni(fs, home.Path(), changed);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, kCodeUnencodable);
    EXPECT_NE(written.error().description.find("ActivedApplication"), std::string::npos);
    EXPECT_EQ(ReadBytes(file), before);

    EXPECT_FALSE(WriteSystemIni(fs, home.Path(), changed, home / "New.ini"));
    EXPECT_FALSE(Exists(home / "New.ini"));
}
