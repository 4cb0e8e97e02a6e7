#include "storage/DayRecordCodec.h"
#include "support/KalvoProcess.h"
#include "support/RecordBuilders.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace kalvora;
using namespace kalvora::test;

namespace {

std::string SystemSection()
{
    return "Personal\\" + ProcessUserName() + "\\System";
}

int RegInt(const TempFolder& home, const std::string& section, const std::string& key)
{
    const std::string text = RegGet(home.Path(), section, key);
    return text.empty() ? -1 : std::stoi(text);
}

std::string PersonalFile(const TempFolder& home)
{
    return home / ("Personal/" + ProcessUserName() + "/Kalvo.KVD");
}

// The names in the program folder that start with `prefix`.
std::vector<std::string> Beside(const TempFolder& home, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path())) {
        const std::string path = entry.path().string();
        if (path.starts_with(prefix))
            names.push_back(path);
    }
    return names;
}

// Starts the recorder on the prepared folder, lets it measure a little, ends it normally.
std::string RunOnce(const TempFolder& home, const std::string& waitFor = {})
{
    KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal.txt");
    if (!waitFor.empty()) {
        EXPECT_TRUE(kalvo.WaitFor(waitFor, 20)) << kalvo.Journal();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0) << kalvo.Journal();
    const std::string journal = kalvo.Journal();
    EXPECT_NE(journal.find("ご使用時間は "), std::string::npos) << journal;
    return journal;
}

// It measured: the totals moved and the run ended normally.
void ExpectMeasured(const TempFolder& home, int atLeast = 1)
{
    EXPECT_GE(RegInt(home, SystemSection(), "Time"), atLeast);
    EXPECT_EQ(RegGet(home.Path(), SystemSection(), "Completed"), "True");
    EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "Completed"), "True");
}

ClockMark Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0};
}

} // namespace

TEST(BadFiles, ATruncatedRecordFileIsKeptAsideToldAndMeasuredOn)
{
    TempFolder home;
    std::filesystem::create_directories(home / ("Personal/" + ProcessUserName()));
    const std::string original = ReadBytes(DataFile("rec_partial.KVD")); // 100 bytes
    WriteBytes(PersonalFile(home), original);

    const std::string journal = RunOnce(home, "バイトが欠けています");
    EXPECT_NE(journal.find("」は 100 バイトで、78 バイトの記録の末尾 56 バイトが欠けています。"),
              std::string::npos)
        << journal;
    const auto aside = Beside(home, PersonalFile(home) + ".damaged-");
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(ReadBytes(aside[0]), original) << "the damaged file is kept as it was";
    EXPECT_NE(journal.find(aside[0]), std::string::npos);

    const std::string now = ReadBytes(PersonalFile(home));
    EXPECT_EQ(now.size(), 2 * kDayRecordSize) << "today's record went over the partial tail";
    EXPECT_EQ(now.substr(0, kDayRecordSize), original.substr(0, kDayRecordSize));
    ExpectMeasured(home);
}

TEST(BadFiles, GarbageDatesAndNegativeValuesAreKeptAndMeasuringGoesOn)
{
    TempFolder home;
    std::filesystem::create_directories(home / ("Personal/" + ProcessUserName()));
    DayRecord garbage;
    garbage.Time = -500;
    garbage.Times = -3;
    garbage.Hour.fill(-20);
    garbage.Date = {-1, 13, 40, 99, -7, 61};
    DayRecord huge;
    huge.Time = std::numeric_limits<std::int32_t>::max();
    huge.Hour.fill(std::numeric_limits<std::int16_t>::max());
    huge.Date = {std::numeric_limits<std::int32_t>::min(), 0, 0, 0, 0, 0};
    DayRecord today = huge; // today's record already at the limits
    today.Date = Today();
    const std::string bytes = PackDayRecords({garbage, huge, today});
    WriteBytes(PersonalFile(home), bytes);

    const std::string journal = RunOnce(home, "記録できる上限に達したため");
    EXPECT_NE(journal.find("記録できる上限に達したため"), std::string::npos) << journal;
    const std::string now = ReadBytes(PersonalFile(home));
    ASSERT_EQ(now.size(), bytes.size()) << "today's record was found, nothing appended";
    EXPECT_EQ(now.substr(0, 2 * kDayRecordSize), bytes.substr(0, 2 * kDayRecordSize));
    const DayRecord saved = UnpackDayRecord(std::string_view(now).substr(2 * kDayRecordSize));
    EXPECT_EQ(saved.Time, today.Time) << "held at the limit, never wrapped";
    EXPECT_EQ(saved.Hour, today.Hour);
    EXPECT_EQ(saved.Times, 1);
    ExpectMeasured(home);
}

TEST(BadFiles, AUsersFileOfOddLengthIsKeptAsideAndTheUserRegistered)
{
    TempFolder home;
    const std::string original = ReadBytes(DataFile("users_partial.sys")); // 300 bytes
    WriteBytes(home / "Users.sys", original);

    const std::string journal = RunOnce(home, "に新規エントリしました。");
    EXPECT_NE(journal.find("」は 300 バイトで、151 バイトの記録の末尾 2 バイトが欠けています。"),
              std::string::npos)
        << journal;
    const auto aside = Beside(home, home / "Users.sys.damaged-");
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(ReadBytes(aside[0]), original);
    const std::string users = ReadBytes(home / "Users.sys");
    EXPECT_EQ(users.size(), 302U);
    EXPECT_EQ(users.substr(0, 151), original.substr(0, 151)) << "the whole record is untouched";
    ExpectMeasured(home);
}

TEST(BadFiles, AnEmptyRegistryIsAFreshStore)
{
    TempFolder home;
    WriteBytes(home / "Registry.db", "");
    const std::string journal = RunOnce(home, "に新規エントリしました。");
    EXPECT_NE(journal.find("スタートアップには必ず登録して下さいね。"), std::string::npos)
        << journal;
    EXPECT_TRUE(Beside(home, home / "Registry.db.damaged-").empty());
    ExpectMeasured(home);
}

TEST(BadFiles, AGarbageRegistryIsSetAsideAndAFreshOneMeasures)
{
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"text", std::string(4096, 'x')},
        // An SQLite header over pages of garbage.
        {"pages", std::string("SQLite format 3\0", 16) + std::string(8192 - 16, '\x5A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder home;
        WriteBytes(home / "Registry.db", c.bytes);
        const std::string journal = RunOnce(home, "に新規エントリしました。");
        EXPECT_NE(journal.find("設定ストア (Registry.db) が壊れていたため"), std::string::npos)
            << journal;
        const auto aside = Beside(home, home / "Registry.db.damaged-");
        ASSERT_EQ(aside.size(), 1U);
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
        ExpectMeasured(home);
    }
}

TEST(BadFiles, ANonNumericTimeIsToldAndTheDefaultMeasuresOn)
{
    TempFolder home;
    RunOnce(home, "に新規エントリしました。");
    ASSERT_EQ(RunCtl(home.Path(), {"reg", "set", "PublicSystem", "Time", "abc"}).status, 0);
    ASSERT_EQ(RunCtl(home.Path(), {"reg", "set", SystemSection(), "Time", "12x"}).status, 0);

    const std::string journal = RunOnce(home, "既定値を使って計測を続けます。");
    EXPECT_NE(journal.find("設定値を読めません: [PublicSystem] Time = \"abc\""), std::string::npos)
        << journal;
    EXPECT_NE(journal.find("設定値を読めません: [" + SystemSection() + "] Time = \"12x\""),
              std::string::npos)
        << journal;
    // The text that was lost is in the error log.
    const std::string log = ReadBytes(home / "LogFile.log");
    EXPECT_NE(log.find("\"abc\""), std::string::npos);
    EXPECT_NE(log.find("\"12x\""), std::string::npos);
    ExpectMeasured(home);
}

TEST(BadFiles, APublicIniWithMissingKeysDoesNotBookTheUptime)
{
    TempFolder home;
    RunOnce(home, "に新規エントリしました。");
    const int before = RegInt(home, SystemSection(), "Time");
    // Only the password flag: every tick base is missing.
    const std::string ini = "[PUBLIC]\r\nInputedPassWord=0\r\n";
    WriteBytes(home / "Public.ini", ini);

    KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto poke = RunCtl(home.Path(), {"dde", "poke", "readpublic"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0) << kalvo.Journal();
    const std::string journal = kalvo.Journal();
    EXPECT_NE(journal.find("Public.ini を読めません。"), std::string::npos)
        << journal << poke.out << poke.err;
    EXPECT_EQ(ReadBytes(home / "Public.ini"), ini);
    const int after = RegInt(home, SystemSection(), "Time");
    EXPECT_GE(after - before, 1);
    EXPECT_LE(after - before, 6) << "a run of 3 seconds";
    ExpectMeasured(home);
}

namespace {

// A tiny tmpfs as the program folder, so the disk really fills up or turns read-only while
// the recorder runs. Needs the right to mount (root in CI).
class TinyDisk {
public:
    TinyDisk()
    {
        if (geteuid() != 0)
            return;
        const auto mounted = RunCommand("/bin/mount", {"-t", "tmpfs", "-o", "size=512k,mode=0700",
                                                       "kalvora-test", m_mount.Path()});
        m_mounted = mounted.status == 0;
    }
    ~TinyDisk()
    {
        if (m_mounted)
            RunCommand("/bin/umount", {"-l", m_mount.Path()});
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    std::string Home() const { return m_mount.Path(); }
    // Fills what is left with a file; the file goes again with Free.
    void Fill() const
    {
        RunCommand("/bin/dd", {"if=/dev/zero", "of=" + m_mount / "filler", "bs=4096"});
    }
    void Free() const { std::filesystem::remove(m_mount / "filler"); }
    bool Remount(const std::string& mode) const
    {
        return RunCommand("/bin/mount", {"-o", "remount," + mode, m_mount.Path()}).status == 0;
    }

private:
    TempFolder m_mount;
    bool m_mounted = false;
};

std::string Sql(const std::string& db, const std::string& query)
{
    auto r = RunCommand("/usr/bin/sqlite3", {db, query});
    return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
}

// The run time the recorder told at its end ("(8秒）でした。"); -1 when it told none.
int ToldRunSeconds(const std::string& journal)
{
    const auto end = journal.find("秒）でした。");
    const auto open = journal.rfind('(', end);
    if (end == std::string::npos || open == std::string::npos)
        return -1;
    return std::stoi(journal.substr(open + 1, end - open - 1));
}

// What a run on a failing disk must leave: a sound store, whole records, the seconds kept.
// Every second of the run is booked but the one the end interrupts, which the tick had not
// counted yet.
void ExpectSound(const std::string& home, int ranSeconds, int toldSeconds)
{
    EXPECT_EQ(Sql(home + "Registry.db", "PRAGMA integrity_check"), "ok");
    const std::string section = SystemSection();
    const int time = std::stoi(Sql(home + "Registry.db", "select value from registry where "
                                                         "section = '" +
                                                             section + "' and key = 'Time'"));
    EXPECT_GE(time, toldSeconds - 1);
    EXPECT_LE(time, ranSeconds + 1);
    const std::string bytes = ReadBytes(home + "Personal/" + ProcessUserName() + "/Kalvo.KVD");
    ASSERT_EQ(bytes.size() % kDayRecordSize, 0U);
    ASSERT_GE(bytes.size(), kDayRecordSize);
    const DayRecord today =
        UnpackDayRecord(std::string_view(bytes).substr(bytes.size() - kDayRecordSize));
    EXPECT_EQ(today.Time, HourSum(today));
    EXPECT_GE(time - today.Time, 0) << "the store is written before the record file";
    EXPECT_LE(time - today.Time, 2);
}

} // namespace

TEST(DiskFull, AFullDiskIsToldAndTheCountCatchesUpOnceThereIsRoom)
{
    TinyDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    const auto started = std::chrono::steady_clock::now();
    int toldSeconds = -1;
    {
        KalvoProcess kalvo(KALVO_PATH, disk.Home(), disk.Home() + "journal.txt");
        ASSERT_TRUE(kalvo.WaitFor("に新規エントリしました。", 20)) << kalvo.Journal();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        disk.Fill();
        std::this_thread::sleep_for(std::chrono::milliseconds(4000));
        disk.Free();
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        ASSERT_EQ(kalvo.Stop(SIGTERM, 15), 0) << kalvo.Journal();
        const std::string journal = kalvo.Journal();
        toldSeconds = ToldRunSeconds(journal);
        EXPECT_GT(toldSeconds, 0) << journal;
        EXPECT_NE(journal.find("書き込めません"), std::string::npos) << journal;
        if (journal.find("計測の記録を設定ストアに書き込めません。") != std::string::npos) {
            EXPECT_NE(journal.find("設定ストアへの書き込みが回復しました。"), std::string::npos)
                << journal;
        }
    }
    const auto ran = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - started);
    ExpectSound(disk.Home(), static_cast<int>(ran.count()), toldSeconds);
}

// The message box that says the store cannot be opened reaches the message window before
// the recorder's records exist; that once crashed.
TEST(DiskFull, AReadOnlyProgramFolderIsToldAndUsedAgainOnceWritable)
{
    TinyDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    {
        KalvoProcess kalvo(KALVO_PATH, disk.Home(), disk.Home() + "journal.txt");
        ASSERT_TRUE(kalvo.WaitFor("に新規エントリしました。", 20)) << kalvo.Journal();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_EQ(kalvo.Stop(SIGTERM, 15), 0) << kalvo.Journal();
    }
    const std::string before =
        ReadBytes(disk.Home() + "Personal/" + ProcessUserName() + "/Kalvo.KVD");
    ASSERT_TRUE(disk.Remount("ro"));
    const std::vector<std::string> env{"KALVORA_HOME=" + disk.Home(), "QT_QPA_PLATFORM=offscreen"};
    const auto refused = RunCommand("/usr/bin/timeout", {"20", KALVO_PATH}, env);
    EXPECT_EQ(refused.status, 0) << refused.err;
    EXPECT_NE(refused.out.find("設定ストア (Registry.db) を開けません。"), std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find(disk.Home() + "Registry.db"), std::string::npos) << refused.out;

    ASSERT_TRUE(disk.Remount("rw"));
    EXPECT_EQ(ReadBytes(disk.Home() + "Personal/" + ProcessUserName() + "/Kalvo.KVD"), before);
    const auto started = std::chrono::steady_clock::now();
    {
        KalvoProcess kalvo(KALVO_PATH, disk.Home(), disk.Home() + "journal.txt");
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        ASSERT_EQ(kalvo.Stop(SIGTERM, 15), 0) << kalvo.Journal();
    }
    EXPECT_EQ(Sql(disk.Home() + "Registry.db", "PRAGMA integrity_check"), "ok");
    const std::string after =
        ReadBytes(disk.Home() + "Personal/" + ProcessUserName() + "/Kalvo.KVD");
    ASSERT_EQ(after.size(), before.size());
    const auto ran = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - started);
    EXPECT_GT(UnpackDayRecord(after).Time, UnpackDayRecord(before).Time);
    EXPECT_LE(UnpackDayRecord(after).Time - UnpackDayRecord(before).Time, ran.count() + 1);
}
