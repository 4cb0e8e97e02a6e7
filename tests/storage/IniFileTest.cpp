#include "storage/IniFile.h"

#include "platform/FileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/Files.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

using namespace kalvora;
using kalvora::test::Cp932;
using kalvora::test::DataFile;
using kalvora::test::Exists;
using kalvora::test::FaultyFileSystem;
using kalvora::test::ReadBytes;
using kalvora::test::TempFolder;
using kalvora::test::WriteBytes;

namespace {

// Replaces the one line `from` of the bytes with `to`.
std::string WithLine(std::string bytes, const std::string& from, const std::string& to)
{
    const auto at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return bytes.replace(at, from.size(), to);
}

class IniFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    FileSystem& fs = PosixFiles();
    std::string file = folder / "Test.ini";
};

} // namespace

TEST_F(IniFileTest, ReadsAWindowsMadeFile)
{
    const std::string path = DataFile("ini_windows.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"Public", "IsAllRight", "-1"}, // names match without regard to case
        {"public", "TIME", "12345"},    // blanks around key and value are not part of them
        {"Public", "ActivedApplication", "ﾒﾓ帳 - 山田"},
        {"Public", "InfoFormat", "\\Hou：#Min：#Sec 経過 "}, // one pair of quotes is dropped
        {"Public", "StartingTimes", "<none>"},               // only a comment holds it
        {"山田", "startyear", "1998"},                       // tab blanks
        {"山田", "ActivedApplication", "ｼｽﾃﾑ"},
        {"評価", "柊", "1"},      // 評 ends in the byte of "]"
        {"評価", "病", "<none>"}, // 病 differs from 柊 only in the case of its trail byte
        {"ｼｽﾃﾑ", "Completed", "False"},
        {"ｼｽﾃﾑ", "MSG", "<none>"}, // MSG of [PUBLIC] belongs to that section only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadIniText(fs, path, c.section, c.key, "<none>").value(), c.want)
            << c.section << " " << c.key;
    }
    EXPECT_EQ(ReadIniInt(fs, path, "PUBLIC", "Time", 7).value(), 12345);
    EXPECT_EQ(ReadIniInt(fs, path, "Public", "CloseMSGTime", 7).value(), 2);
    EXPECT_TRUE(ReadIniBool(fs, path, "Public", "IsAllRight", false).value());
    EXPECT_FALSE(ReadIniBool(fs, path, "Public", "msg", true).value());
    EXPECT_FALSE(ReadIniBool(fs, path, "ｼｽﾃﾑ", "Completed", true).value());
}

TEST_F(IniFileTest, WritingOneKeyKeepsEveryOtherLineOfAWindowsFile)
{
    const std::string original = ReadBytes(DataFile("ini_windows.ini"));
    WriteBytes(file, original);

    // Replaced in place; the key keeps the file's spelling.
    ASSERT_TRUE(WriteIniText(fs, file, "public", "ACTIVEDAPPLICATION", "新しい窓"));
    std::string want = WithLine(original, Cp932("ActivedApplication = ﾒﾓ帳 - 山田\r\n"),
                                Cp932("ActivedApplication=新しい窓\r\n"));
    EXPECT_EQ(ReadBytes(file), want);

    // A new key goes after the section's last key, before its blank line.
    ASSERT_TRUE(WriteIniValue(fs, file, "山田", "LastYear", 2001));
    want = WithLine(want, Cp932("ActivedApplication=ｼｽﾃﾑ\r\n"),
                    Cp932("ActivedApplication=ｼｽﾃﾑ\r\nLastYear=2001\r\n"));
    EXPECT_EQ(ReadBytes(file), want);

    // A new section goes at the end, after an empty line.
    ASSERT_TRUE(WriteIniBool(fs, file, "Group", "Completed", true));
    want += "\r\n[Group]\r\nCompleted=-1\r\n";
    EXPECT_EQ(ReadBytes(file), want);
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndCreatesNothing)
{
    for (const std::string& path : {file, folder / "NoFolder/Test.ini"}) {
        EXPECT_EQ(ReadIniInt(fs, path, "Public", "Time", 9).value(), 9);
        EXPECT_EQ(ReadIniText(fs, path, "Public", "Path", "def").value(), "def");
        EXPECT_TRUE(ReadIniBool(fs, path, "Public", "Completed", true).value());
        EXPECT_FALSE(Exists(path));
    }
}

TEST_F(IniFileTest, NewFileIsCodePage932WithCrLfLines)
{
    ASSERT_TRUE(WriteIniText(fs, file, "山田", "Name", "ｼｽﾃﾑ"));
    ASSERT_TRUE(WriteIniText(fs, file, "B", "Name", "x"));
    EXPECT_EQ(ReadBytes(file), Cp932("[山田]\r\nName=ｼｽﾃﾑ\r\n\r\n[B]\r\nName=x\r\n"));
}

TEST_F(IniFileTest, LastLineWithoutLineEndGetsOneBeforeAnAddition)
{
    WriteBytes(file, "[A]\nx=1");
    ASSERT_TRUE(WriteIniText(fs, file, "A", "y", "2"));
    EXPECT_EQ(ReadBytes(file), "[A]\nx=1\r\ny=2\r\n");
    WriteBytes(file, "[A]");
    ASSERT_TRUE(WriteIniText(fs, file, "A", "y", "2"));
    EXPECT_EQ(ReadBytes(file), "[A]\r\ny=2\r\n");
}

TEST_F(IniFileTest, IntegerIsTheNumberAtTheStartAndTheDefaultOnlyWhenAbsent)
{
    WriteBytes(file, "[S]\r\nEmpty=\r\nTail=12abc\r\nNeg=-5\r\nWord=abc\r\nQuoted=\"42\"\r\n"
                     "Half=2.5\r\nNoEquals\r\n");
    struct Case {
        const char* key;
        std::int32_t want;
    } cases[] = {{"Empty", 0},   {"Tail", 12}, {"Neg", -5},      {"Word", 0},
                 {"Quoted", 42}, {"Half", 2},  {"NoEquals", 77}, {"Absent", 77}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadIniInt(fs, file, "S", c.key, 77).value(), c.want) << c.key;
}

TEST_F(IniFileTest, BooleanTextsAndTheirFailures)
{
    WriteBytes(file, "[S]\r\nA=-1\r\nB=0\r\nC=True\r\nD=false\r\nE=7\r\nBad=yes\r\nEmpty=\r\n");
    for (const char* key : {"A", "C", "E"})
        EXPECT_TRUE(ReadIniBool(fs, file, "S", key, false).value()) << key;
    for (const char* key : {"B", "D"})
        EXPECT_FALSE(ReadIniBool(fs, file, "S", key, true).value()) << key;
    EXPECT_TRUE(ReadIniBool(fs, file, "S", "Absent", true).value());

    for (const char* key : {"Bad", "Empty"}) {
        auto bad = ReadIniBool(fs, file, "S", key, true);
        ASSERT_FALSE(bad.has_value()) << key;
        EXPECT_EQ(bad.error().code, kCodeBadValue);
        EXPECT_NE(bad.error().description.find(file), std::string::npos);
        EXPECT_NE(bad.error().description.find(key), std::string::npos);
    }
    EXPECT_NE(ReadIniBool(fs, file, "S", "Bad", true).error().description.find("\"yes\""),
              std::string::npos);
    auto required = ReadIniBool(fs, file, "S", "Absent", std::nullopt);
    ASSERT_FALSE(required.has_value());
    EXPECT_NE(required.error().description.find("Absent"), std::string::npos);
}

TEST_F(IniFileTest, TextReadStopsAt1023BytesWithoutHalvingACharacter)
{
    const std::string yama = "山"; // two bytes in code page 932
    struct Case {
        std::string stored, want;
    } cases[] = {
        {std::string(1500, 'a'), std::string(1023, 'a')},
        {std::string(1021, 'a') + yama + "b", std::string(1021, 'a') + yama},
        {std::string(1022, 'a') + yama, std::string(1022, 'a')}, // 山 would need byte 1024
        {"\"" + std::string(1500, 'q') + "\"", std::string(1023, 'q')},
    };
    for (const Case& c : cases) {
        WriteBytes(file, "[S]\r\nLong=" + Cp932(c.stored) + "\r\n");
        EXPECT_EQ(ReadIniText(fs, file, "S", "Long").value(), c.want) << c.stored.size();
    }
}

TEST_F(IniFileTest, TextsKeepBlanksAndQuotesThroughAWriteAndRead)
{
    struct Case {
        std::string value, line;
    } cases[] = {
        {"plain", "K=plain"},
        {"", "K="},
        {" padded ", "K=\" padded \""},
        {"\"quoted\"", "K=\"\"quoted\"\""},
        {"\"", "K=\""},
        {"a = b ; c", "K=a = b ; c"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteIniText(fs, file, "S", "K", c.value));
        EXPECT_EQ(ReadBytes(file), "[S]\r\n" + c.line + "\r\n");
        EXPECT_EQ(ReadIniText(fs, file, "S", "K", "<none>").value(), c.value);
    }
}

TEST_F(IniFileTest, NumbersInTheirGeneralDecimalForm)
{
    ASSERT_TRUE(WriteIniValue(fs, file, "S", "Int", -12));
    ASSERT_TRUE(WriteIniValue(fs, file, "S", "Short", std::int16_t{3600}));
    ASSERT_TRUE(WriteIniValue(fs, file, "S", "Whole", 4.0F));
    ASSERT_TRUE(WriteIniValue(fs, file, "S", "Half", 2.5F));
    ASSERT_TRUE(WriteIniValue(fs, file, "S", "Tenth", 0.1F));
    ASSERT_TRUE(WriteIniValue(fs, file, "S", "Double", 0.1));
    ASSERT_TRUE(WriteIniBool(fs, file, "S", "Yes", true));
    ASSERT_TRUE(WriteIniBool(fs, file, "S", "No", false));
    EXPECT_EQ(ReadBytes(file), "[S]\r\nInt=-12\r\nShort=3600\r\nWhole=4\r\nHalf=2.5\r\n"
                               "Tenth=0.1\r\nDouble=0.1\r\nYes=-1\r\nNo=0\r\n");
    EXPECT_FALSE(WriteIniValue(fs, file, "S", "Nan", std::numeric_limits<float>::quiet_NaN()));
}

TEST_F(IniFileTest, FirstSectionAndFirstKeyOfANameWin)
{
    WriteBytes(file, "[S]\r\nk=1\r\nK=2\r\n[T]\r\nk=3\r\n[s]\r\nk=4\r\nnew=5\r\n");
    EXPECT_EQ(ReadIniInt(fs, file, "S", "K").value(), 1);
    EXPECT_EQ(ReadIniInt(fs, file, "S", "new", -1).value(), -1);
    ASSERT_TRUE(WriteIniText(fs, file, "S", "K", "9"));
    ASSERT_TRUE(WriteIniText(fs, file, "S", "new", "8"));
    EXPECT_EQ(ReadBytes(file),
              "[S]\r\nk=9\r\nK=2\r\nnew=8\r\n[T]\r\nk=3\r\n[s]\r\nk=4\r\nnew=5\r\n");
}

TEST_F(IniFileTest, RefusedWritesLeaveTheFileUntouched)
{
    const std::string before = "; mine\r\n[S]\r\nK=old\r\n";
    WriteBytes(file, before);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        int code;
    } cases[] = {
        {"S", "K", "smile 😀", kCodeUnencodable},
        {"S", "K", "two\nlines", EINVAL},
        {"S", "K", "cr\r", EINVAL},
        {"S", "A=B", "x", EINVAL},
        {"S", ";K", "x", EINVAL},
        {"S", " ", "x", EINVAL},
        {"S]", "K", "x", EINVAL},
        {"S\r\n[T", "K", "x", EINVAL},
        {"😀", "K", "x", kCodeUnencodable},
    };
    for (const Case& c : cases) {
        auto written = WriteIniText(fs, file, c.section, c.key, c.value);
        ASSERT_FALSE(written.has_value()) << c.section << " " << c.key << " " << c.value;
        EXPECT_EQ(written.error().code, c.code) << c.value;
        EXPECT_NE(written.error().description.find(file), std::string::npos);
        EXPECT_EQ(ReadBytes(file), before);
    }
    EXPECT_FALSE(WriteIniText(fs, folder / "New.ini", "S", "K", "😀"));
    EXPECT_FALSE(Exists(folder / "New.ini"));
}

TEST_F(IniFileTest, FailedReplaceKeepsTheOldFileAndReportsTheError)
{
    const std::string before = "[S]\r\nK=old\r\n";
    WriteBytes(file, before);
    FaultyFileSystem faulty;
    faulty.FailAfter(1, ENOSPC); // the read succeeds, the rewrite does not
    auto written = WriteIniText(faulty, file, "S", "K", "new");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, ENOSPC);
    EXPECT_NE(written.error().description.find(file), std::string::npos);
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(IniFileTest, UnreadableFileIsAnErrorNotADefault)
{
    WriteBytes(file, "[S]\r\nK=1\r\n");
    FaultyFileSystem faulty;
    faulty.FailPaths("Test.ini", EIO);
    auto read = ReadIniInt(faulty, file, "S", "K", 5);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().code, EIO);
    EXPECT_FALSE(WriteIniText(faulty, file, "S", "K", "2"));

    // Bytes that are not code page 932 fail the text read that meets them, nothing else.
    WriteBytes(file, "[S]\r\nBad=\x81\r\nGood=ok\r\n");
    EXPECT_FALSE(ReadIniText(fs, file, "S", "Bad").has_value());
    EXPECT_EQ(ReadIniText(fs, file, "S", "Good").value(), "ok");
}

TEST_F(IniFileTest, DocumentWritesManyKeysInOneRewrite)
{
    WriteBytes(file, "[S]\r\nA=1\r\n");
    const std::string single = folder / "Single.ini";
    WriteBytes(single, "[S]\r\nA=1\r\n");

    FaultyFileSystem counting;
    auto doc = IniDocument::Load(counting, file);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->WriteText("S", "A", "x"));
    ASSERT_TRUE(doc->WriteValue("S", "B", 2.5F));
    ASSERT_TRUE(doc->WriteBool("T", "C", true));
    EXPECT_EQ(doc->ReadText("T", "C").value(), "-1"); // reads see the unsaved writes
    EXPECT_EQ(ReadBytes(file), "[S]\r\nA=1\r\n");     // nothing written before Save
    ASSERT_TRUE(doc->Save());
    EXPECT_EQ(counting.Operations(), 2); // one read, one replace

    ASSERT_TRUE(WriteIniText(fs, single, "S", "A", "x"));
    ASSERT_TRUE(WriteIniValue(fs, single, "S", "B", 2.5F));
    ASSERT_TRUE(WriteIniBool(fs, single, "T", "C", true));
    EXPECT_EQ(ReadBytes(file), ReadBytes(single));
}
