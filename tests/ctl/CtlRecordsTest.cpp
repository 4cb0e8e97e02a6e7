#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace kalvora::test;

namespace {

const std::string kHeader = "No,Year,Month,Day,Hour,Minute,Second,Time,Times,"
                            "H00,H01,H02,H03,H04,H05,H06,H07,H08,H09,H10,H11,"
                            "H12,H13,H14,H15,H16,H17,H18,H19,H20,H21,H22,H23\r\n";
const std::string kFirst =
    "1,1996,5,25,9,3,7,3661,2,1,0,0,0,0,0,0,0,0,3600,0,0,0,0,0,0,0,0,0,0,0,0,0,60\r\n";
const std::string kSecond =
    "2,1996,5,26,23,59,59,-1,-2,-32768,0,0,0,0,-300,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,32767\r\n";

TEST(CtlRecords, PrintsEveryWholeRecordInFileOrder)
{
    TempFolder home;
    const auto r = RunCtl(home.Path(), {"records", DataFile("rec_two.KVD")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kHeader + kFirst + kSecond);
    EXPECT_EQ(r.err, "");
}

TEST(CtlRecords, AFileThatIsNoWholeNumberOfRecordsIsAnErrorNamingItsSize)
{
    TempFolder home;
    struct Case {
        std::size_t size;
        const char* told;
    } cases[] = {
        {100, "100 バイトで、78 バイトのレコードの倍数ではありません (最後のレコードに 56 バイト"},
        {77, "77 バイトで、78 バイトのレコードの倍数ではありません (最後のレコードに 1 バイト"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = home / "Kalvo.KVD";
        WriteBytes(path, ReadBytes(DataFile("rec_two.KVD")).substr(0, c.size));
        ExpectCtlFailure(RunCtl(home.Path(), {"records", path}), path + ": " + c.told);
    }
}

TEST(CtlRecords, ARelativeFileIsTakenFromTheProgramFolder)
{
    TempFolder home;
    std::filesystem::create_directories(home / "Personal/taro");
    CopyDataFile("rec_two.KVD", home / "Personal/taro/Kalvo.KVD");
    for (const char* file : {"Personal/taro/Kalvo.KVD", "./Personal//taro/Kalvo.KVD"}) {
        const auto r = RunCtl(home.Path(), {"records", file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, kHeader + kFirst + kSecond);
    }
    // A file that is not there is named as it was looked for.
    ExpectCtlFailure(RunCtl(home.Path(), {"records", "Public/Kalvo.KVD"}),
                     home / "Public/Kalvo.KVD");
}

TEST(CtlRecords, AMissingFileIsAnErrorAndStaysMissing)
{
    TempFolder home;
    const std::string missing = home / "Kalvo.KVD";
    const auto r = RunCtl(home.Path(), {"records", missing});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("kalvoctl: ", 0), 0U) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_FALSE(Exists(missing));
}

} // namespace
