#include "storage/RecordFile.h"

#include "base/Cp932.h"
#include "platform/Clock.h"
#include "platform/UserName.h"
#include "runtime/RecordFailureReport.h"
#include "storage/DayRecordCodec.h"
#include "storage/ErrorLog.h"
#include "storage/Locations.h"
#include "support/FakeClock.h"
#include "support/FakeSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/RecordingUi.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>

namespace kalvora {
// Readable failures instead of byte dumps.
void PrintTo(const DayRecord& r, std::ostream* os)
{
    *os << r.Date.Year << "/" << r.Date.Month << "/" << r.Date.Day << " " << r.Date.Hour << ":"
        << r.Date.Minute << ":" << r.Date.Second << " Time " << r.Time << " Times " << r.Times
        << " Hour";
    for (const auto h : r.Hour)
        *os << " " << h;
}
} // namespace kalvora

using namespace kalvora;
using namespace kalvora::test;

namespace {

DayRecord Day(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t time = 0)
{
    DayRecord r;
    r.Time = time;
    r.Date = {year, month, day, 12, 0, 0};
    return r;
}

// What the hand-made fixture rec_two.KVD holds (written with Python's struct, not our code).
DayRecord FixtureFirst()
{
    DayRecord r;
    r.Time = 3661;
    r.Times = 2;
    r.Hour[0] = 1;
    r.Hour[9] = 3600;
    r.Hour[23] = 60;
    r.Date = {1996, 5, 25, 9, 3, 7};
    return r;
}

DayRecord FixtureSecond()
{
    DayRecord r;
    r.Time = -1;
    r.Times = -2;
    r.Hour[0] = -32768;
    r.Hour[5] = -300;
    r.Hour[23] = 32767;
    r.Date = {1996, 5, 26, 23, 59, 59};
    return r;
}

const std::string kWriteMessage = "WriteRecord ﾌﾟﾛｼｰｼﾞｬ でエラーが発生しました。"
                                  "エラーログに書き出しましたので、参考にして修正してください。";
const std::string kReadMessage = "ReadRecord ﾌﾟﾛｼｰｼﾞｬ でエラーが発生しました。"
                                 "エラーログに書き出しましたので、参考にして修正してください。";

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class RecordFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        user.Name = "taro";
        locations.Follow(user);
        locations.MakeFolders(fs);
    }

    std::string Path() const { return locations.DataPath("Kalvo.KVD"); }
    void Put(const std::string& fixture) { CopyDataFile(fixture, Path()); }
    void PutRecords(const std::vector<DayRecord>& records)
    {
        WriteBytes(Path(), PackDayRecords(records));
    }
    std::uint64_t Size() const { return std::filesystem::file_size(Path()); }
    std::string LogText() const
    {
        return FromCp932(ReadBytes(home / "LogFile.log")).value_or("(not code page 932)");
    }

    TempFolder home;
    UserRecord user;
    Locations locations{home.Path(), user};
    FaultyFileSystem fs;
    FakeClock clock{{2024, 3, 1, 9, 3, 7}, 0};
    FixedUserName userName{"taro"};
    ErrorLog log{fs, locations, clock, userName};
    RecordingUi ui;
    SystemRecord system;
    RecordFailureReport report{log, ui, system};
    RecordFile file{fs, locations, report};
};

TEST_F(RecordFileTest, ReadsAndWritesTheHandMadeLayout)
{
    Put("rec_two.KVD");
    EXPECT_EQ(file.ReadRecord(1), FixtureFirst());
    EXPECT_EQ(file.ReadRecord(2), FixtureSecond());

    // Negative and extreme values come back byte for byte.
    const std::string other = home / "copy.KVD";
    file.WriteRecord(FixtureFirst(), std::nullopt, MeasureKind::Personal, other);
    file.WriteRecord(FixtureSecond(), std::nullopt, MeasureKind::Personal, other);
    EXPECT_EQ(ReadBytes(other), ReadBytes(DataFile("rec_two.KVD")));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(RecordFileTest, CountsWholeRecordsOnly)
{
    struct Case {
        const char* fixture;
        std::int32_t want;
    } cases[] = {
        {nullptr, 0}, {"", 0}, {"rec_two.KVD", 2}, {"rec_partial.KVD", 1}, {"rec_dup.KVD", 3}};
    for (const auto& c : cases) {
        std::filesystem::remove(Path());
        if (c.fixture != nullptr && *c.fixture != '\0')
            Put(c.fixture);
        else if (c.fixture != nullptr)
            WriteBytes(Path(), "");
        EXPECT_EQ(file.CountRecords(), c.want) << (c.fixture ? c.fixture : "no file");
    }
}

TEST_F(RecordFileTest, AnAppendOverwritesAPartialTail)
{
    const DayRecord added = Day(2024, 3, 2, 5);
    const std::string first = ReadBytes(DataFile("rec_partial.KVD")).substr(0, 78);

    Put("rec_partial.KVD");
    file.WriteRecord(added);
    EXPECT_EQ(ReadBytes(Path()), first + PackDayRecord(added));

    Put("rec_partial.KVD");
    EXPECT_EQ(file.SaveDayRecord(added), 2);
    EXPECT_EQ(ReadBytes(Path()), first + PackDayRecord(added));
}

TEST_F(RecordFileTest, ReadingPastTheEndGivesZerosWithoutAMessage)
{
    Put("rec_dup.KVD");
    EXPECT_EQ(file.ReadRecord(5), DayRecord{});
    EXPECT_FALSE(file.LastFailure());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Size(), 3U * 78);
}

TEST_F(RecordFileTest, MissingFile)
{
    const ClockMark instant{2024, 3, 1, 21, 45, 30};
    EXPECT_EQ(file.FindRecord(instant), 0);
    DayRecord blank;
    blank.Date = instant;
    EXPECT_EQ(file.GetDayRecord(instant), blank);
    EXPECT_EQ(file.CountRecords(), 0);
    EXPECT_FALSE(Exists(Path()));

    EXPECT_EQ(file.ReadRecord(1), DayRecord{});
    ASSERT_TRUE(Exists(Path()));
    EXPECT_EQ(Size(), 0U);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(RecordFileTest, TheFirstRecordOfADateWins)
{
    Put("rec_dup.KVD"); // 2024/2/29 (Times 1), 2024/3/1, 2024/2/29 (Times 3)
    EXPECT_EQ(file.FindRecord({2024, 2, 29, 23, 0, 0}), 1);
    EXPECT_EQ(file.GetDayRecord({2024, 2, 29, 23, 0, 0}).Date, (ClockMark{2024, 2, 29, 8, 0, 0}));

    const DayRecord update = Day(2024, 2, 29, 777);
    EXPECT_EQ(file.SaveDayRecord(update), 1);
    EXPECT_EQ(file.ReadRecord(1), update);
    EXPECT_EQ(file.ReadRecord(3).Times, 3);
    EXPECT_EQ(Size(), 3U * 78);
}

TEST_F(RecordFileTest, ANewDateIsAppended)
{
    std::vector<DayRecord> ten;
    for (int d = 1; d <= 10; ++d)
        ten.push_back(Day(2024, 1, d, d));
    PutRecords(ten);

    DayRecord today = Day(2024, 1, 11, 1);
    EXPECT_EQ(file.SaveDayRecord(today), 11);
    today.Time = 2;
    EXPECT_EQ(file.SaveDayRecord(today), 11);
    EXPECT_EQ(Size(), 11U * 78);
    EXPECT_EQ(file.ReadRecord(11), today);
}

TEST_F(RecordFileTest, AFailedAccessIsShownAndLogged)
{
    const std::string nowhere = home / "nowhere/Kalvo.KVD";
    file.WriteRecord(Day(2024, 3, 1), std::nullopt, MeasureKind::Personal, nowhere);

    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(ui.boxes[0].text, "2:" + ErrnoDescription(ENOENT) + "\r\n" + kWriteMessage);
    EXPECT_EQ(ui.boxes[0].owner, "fMain");
    EXPECT_EQ(ui.boxes[0].style, MsgStyle::OkOnly);
    EXPECT_EQ(ui.boxes[0].title, "Kalvora");
    ASSERT_TRUE(file.LastFailure());
    EXPECT_EQ(file.LastFailure()->operation, RecordOperation::Write);

    std::string text = LogText();
    EXPECT_EQ(text.rfind("　このファイルは Windows95 環境外では", 0), 0U);
    EXPECT_NE(
        text.find("Written by Kalvora System.\r\n\r\n\r\nWriteRecord ﾌﾟﾛｼｰｼﾞｬでのエラーログです"
                  "\r\n\r\nUserName      :taro\r\n"),
        std::string::npos);
    EXPECT_NE(text.find("AccessFileName:" + nowhere +
                        "\r\nFileOpenNo    :1\r\n"
                        "AccessNumber  :1\r\nErrorNo       :2\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("FileEntryCount:Error\r\n\r\nWriteTextSystem ﾌﾟﾛｼｰｼﾞｬのログです\r\n"
                        "WriteRecord が要求したメモリーレジストリです\r\n\r\nIsAllRight"),
              std::string::npos);

    // A second failure appends to the log without a second preamble.
    EXPECT_EQ(file.ReadRecord(3, MeasureKind::Personal, nowhere), DayRecord{});
    ASSERT_EQ(ui.boxes.size(), 2U);
    EXPECT_EQ(ui.boxes[1].text, "2:" + ErrnoDescription(ENOENT) + "\r\n" + kReadMessage);
    text = LogText();
    EXPECT_EQ(Occurrences(text, "Written by Kalvora System."), 1U);
    EXPECT_NE(text.find("ReadRecord ﾌﾟﾛｼｰｼﾞｬでのエラーログです\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("AccessNumber  :3\r\n"), std::string::npos);
    EXPECT_EQ(Occurrences(text, "WriteTextSystem ﾌﾟﾛｼｰｼﾞｬのログです"), 2U);

    file.WriteRecord(Day(2024, 3, 1), 0);
    EXPECT_EQ(ui.boxes.size(), 3U);
    EXPECT_EQ(ui.boxes[2].text.rfind("63:", 0), 0U);
}

// The original showed one message per record number over an unreadable file, and a save then
// appended a duplicate of today every second.
TEST_F(RecordFileTest, AnUnreadableFileIsReportedOnceAndNotAppendedTo)
{
    const std::string eio = "5:" + ErrnoDescription(EIO) + "\r\n" + kReadMessage;
    const ClockMark today{2024, 3, 1, 0, 0, 0};
    // Each call gives 0: no record number, or a blank record's Time.
    struct Case {
        const char* name;
        std::optional<int> failAfter; // otherwise every access to the record file fails
        std::function<std::int32_t(RecordFile&)> call;
        std::string message;
    } cases[] = {
        {"FindRecord", {}, [&](RecordFile& r) { return r.FindRecord(today); }, eio},
        {"GetDayRecord", {}, [&](RecordFile& r) { return r.GetDayRecord(today).Time; }, eio},
        {"SaveDayRecord",
         {},
         [&](RecordFile& r) { return r.SaveDayRecord(Day(2024, 3, 1, 9)); },
         eio},
        // Open and Size succeed, the read fails, and so does everything after it, the log too.
        {"FindRecord, log unwritable", 2, [&](RecordFile& r) { return r.FindRecord(today); },
         eio + "\r\nエラーログにも書き込めませんでした。(5:" + ErrnoDescription(EIO) + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("rec_dup.KVD");
        ui.boxes.clear();
        if (c.failAfter)
            fs.FailAfter(*c.failAfter);
        else
            fs.FailPaths("Kalvo.KVD");
        EXPECT_EQ(c.call(file), 0);
        fs.Heal();
        ASSERT_EQ(ui.boxes.size(), 1U);
        EXPECT_EQ(ui.boxes[0].text, c.message);
        EXPECT_TRUE(file.LastFailure());
        EXPECT_EQ(ReadBytes(Path()), ReadBytes(DataFile("rec_dup.KVD")));
    }
}

// Opens and writes work, reads of the record file fail: the original went on and appended.
class UnreadableRecords final : public FaultyFileSystem {
public:
    class Unreadable final : public File {
    public:
        explicit Unreadable(std::unique_ptr<File> inner) : m_inner(std::move(inner)) {}
        Result<std::string> ReadAt(std::uint64_t, std::size_t) override { return Fail(EIO, "EIO"); }
        Status WriteAt(std::uint64_t offset, std::string_view data) override
        {
            return m_inner->WriteAt(offset, data);
        }
        Status Append(std::string_view data) override { return m_inner->Append(data); }
        Result<std::uint64_t> Size() override { return m_inner->Size(); }
        FileId Id() const override { return m_inner->Id(); }

    private:
        std::unique_ptr<File> m_inner;
    };

    Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override
    {
        auto file = FaultyFileSystem::Open(path, mode);
        if (!file || path.find("Kalvo.KVD") == std::string::npos)
            return file;
        return std::unique_ptr<File>(new Unreadable(std::move(*file)));
    }
};

TEST_F(RecordFileTest, ASaveThatCannotReadTheFileWritesNothing)
{
    Put("rec_dup.KVD");
    UnreadableRecords unreadable;
    RecordFile records{unreadable, locations, report};
    EXPECT_EQ(records.SaveDayRecord(Day(2024, 3, 1, 9)), 0);
    EXPECT_EQ(records.SaveDayRecord(Day(2024, 3, 1, 10)), 0);
    EXPECT_EQ(ReadBytes(Path()), ReadBytes(DataFile("rec_dup.KVD")));
    ASSERT_EQ(ui.boxes.size(), 2U); // one per call
    EXPECT_EQ(ui.boxes[0].text, "5:EIO\r\n" + kReadMessage);
}

TEST_F(RecordFileTest, OneOpenPerLookup)
{
    std::vector<DayRecord> days;
    for (int d = 1; d <= 28; ++d)
        days.push_back(Day(2024, 2, d));
    PutRecords(days);

    int before = fs.Opens();
    EXPECT_EQ(file.FindRecord({2024, 3, 1, 0, 0, 0}), 0);
    EXPECT_EQ(fs.Opens() - before, 1);
    before = fs.Opens();
    days.back().Time = 1;
    EXPECT_EQ(file.SaveDayRecord(days.back()), 28);
    EXPECT_EQ(fs.Opens() - before, 1);
    before = fs.Opens();
    days.back().Time = 2;
    EXPECT_EQ(file.SaveDayRecord(days.back()), 28);
    EXPECT_EQ(fs.Opens() - before, 0); // the file stayed open
    ASSERT_TRUE(file.ReadAllRecords());
    EXPECT_EQ(*file.ReadAllRecords(), days);
}

// SaveDayRecord remembers where today stands; each change below must lead it back to the first
// record of the date, as a full search would.
TEST_F(RecordFileTest, TheSaveMemoFollowsChangesToTheFile)
{
    const DayRecord today = Day(2024, 3, 1, 100);
    const std::vector<DayRecord> five = {Day(2024, 2, 26), Day(2024, 2, 27), Day(2024, 2, 28),
                                         Day(2024, 2, 29), today};
    struct Case {
        const char* name;
        std::function<void()> change;
        std::int32_t want;
    } cases[] = {
        {"nothing", [] {}, 5},
        {"earlier record rewritten to the date", [&] { file.WriteRecord(Day(2024, 3, 1, 7), 2); },
         2},
        {"file replaced, same size",
         [&] {
             ASSERT_TRUE(fs.ReplaceAll(
                 Path(), PackDayRecords({Day(2024, 3, 1, 7), five[1], five[2], five[3], today})));
         },
         1},
        {"file truncated", [&] { std::filesystem::resize_file(Path(), 3 * 78); }, 4},
        {"file removed", [&] { std::filesystem::remove(Path()); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path());
        PutRecords(five);
        ASSERT_EQ(file.SaveDayRecord(today), 5);
        c.change();
        DayRecord later = today;
        later.Time = 101;
        EXPECT_EQ(file.SaveDayRecord(later), c.want);
        EXPECT_EQ(file.FindRecord(today.Date), c.want);
        EXPECT_EQ(file.ReadRecord(c.want), later);
    }
    EXPECT_TRUE(ui.boxes.empty());
}

} // namespace
