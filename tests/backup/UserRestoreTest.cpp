#include "backup/UserRestore.h"
#include "backup/BackupWorld.h"
#include "platform/FileSystem.h"
#include "storage/RegistryRecords.h"
#include "support/FaultyFileSystem.h"
#include "support/FaultySettingsStore.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <tuple>

namespace kalvora::test {
namespace {

DayRecord Day(int month, int day, std::vector<std::pair<int, int>> hours)
{
    DayRecord r;
    r.Date = {2026, month, day, 0, 0, 0};
    for (const auto& [hour, seconds] : hours) {
        r.Hour[static_cast<std::size_t>(hour)] = static_cast<std::int16_t>(seconds);
        r.Time += seconds;
    }
    r.Times = 1;
    return r;
}

// Day → the seconds of each hour, for comparing record files whatever their order.
std::map<std::tuple<int, int>, std::array<std::int16_t, 24>> ByDate(const std::string& path)
{
    std::map<std::tuple<int, int>, std::array<std::int16_t, 24>> days;
    for (const DayRecord& r : ReadDayRecords(path)) {
        EXPECT_FALSE(days.contains({r.Date.Month, r.Date.Day})) << "a date twice";
        days[{r.Date.Month, r.Date.Day}] = r.Hour;
    }
    return days;
}

class UserRestoreTest : public BackupWorld {
protected:
    UserRestoreTest()
    {
        Populate();
        // hanako now, the group with its other member's days, and hanako's copy of 12/02.
        WriteBytes(home / "Personal/hanako/Kalvo.KVD",
                   PackDayRecords({Day(12, 1, {{20, 30}}), Day(12, 10, {{8, 50}})}));
        WriteBytes(home / "Group/家族/Kalvo.KVD",
                   PackDayRecords({Day(12, 1, {{20, 30}, {21, 15}}), Day(12, 5, {{9, 100}}),
                                   Day(12, 10, {{8, 50}})}));
        WriteBytes(copy + ".KV_", PackDayRecords({Day(11, 30, {{5, 40}}), Day(12, 1, {{20, 10}})}));
        WriteBytes(copy + ".sy_", "[Public]\r\nTime=50\r\nStartingTimes=2\r\nEndingTimes=2\r\n");
        WriteBytes(home / "Personal/hanako/2026／12／03.KV_", PackDayRecords({}));
        RegistryRecords registry(*store, locations);
        SystemRecord now;
        now.Time = 80;
        now.StartingTimes = 5;
        now.EndingTimes = 4;
        EXPECT_TRUE(registry.WriteSystem(now, "hanako"));
        GroupSystemRecord unit;
        unit.Time = 195;
        unit.StartingTimes = 9;
        unit.EndingTimes = 8;
        EXPECT_TRUE(registry.WriteUnitSystem(unit, "家族", 2));
        SaveSetting(*store, "Personal\\hanako\\Diaries", "2026/12/10", "新しい日記");
    }

    UserRecord hanako = User("hanako", 2, "家族");
    std::string copy = home / "Personal/hanako/2026／12／02";
};

TEST_F(UserRestoreTest, ListsOnlyCopiesThatHaveTheirSystemRecord)
{
    EXPECT_EQ(DailyCopyDates(PosixFiles(), locations, "hanako"),
              std::vector<std::string>{"2026／12／02"});
    EXPECT_EQ(DailyCopyDates(PosixFiles(), locations, "taro"),
              std::vector<std::string>{"2026／12／19"});
    EXPECT_TRUE(DailyCopyDates(PosixFiles(), locations, "jiro").empty());
}

TEST_F(UserRestoreTest, AMemberTakesTheUnitFromCurrentToRestored)
{
    auto s = Services(PosixFiles());
    auto done = UserRestore(s, hanako, "2026／12／02");
    ASSERT_TRUE(done) << done.error().description;
    EXPECT_EQ(ReadBytes(home / "Personal/hanako/Kalvo.KVD"), ReadBytes(copy + ".KV_"));

    auto unit = ByDate(home / "Group/家族/Kalvo.KVD");
    EXPECT_EQ(unit.at({11, 30})[5], 40);
    EXPECT_EQ(unit.at({12, 1})[20], 10);
    EXPECT_EQ(unit.at({12, 1})[21], 15) << "the other member's hour stays";
    EXPECT_EQ(unit.at({12, 5})[9], 100);
    if (unit.contains({12, 10})) {
        EXPECT_EQ(unit.at({12, 10})[8], 0) << "the newer day is gone";
    }

    RegistryRecords registry(*store, locations);
    const auto system = registry.ReadSystem("hanako").value();
    EXPECT_EQ(system.Time, 50);
    EXPECT_EQ(system.StartingTimes, 2);
    const auto totals = registry.ReadUnitSystem("家族", MeasureKind::Group).value();
    EXPECT_EQ(totals.Time, 195 - 80 + 50);
    EXPECT_EQ(totals.StartingTimes, 9 - 5 + 2);
    EXPECT_EQ(totals.EndingTimes, 8 - 4 + 2);
    EXPECT_EQ(store->GetValue("Personal\\hanako\\Diaries", "2026/12/10", "").value(), "新しい日記");
    EXPECT_TRUE(Exists(copy + ".KV_")) << "a copy can be restored again";
}

TEST_F(UserRestoreTest, APersonalUserLeavesEveryUnitAlone)
{
    WriteBytes(home / "Personal/taro/2026／12／19.sy_", "[Public]\r\nTime=600\r\n");
    const std::string group = ReadBytes(home / "Group/家族/Kalvo.KVD");
    auto s = Services(PosixFiles());
    ASSERT_TRUE(UserRestore(s, User("taro"), "2026／12／19"));
    EXPECT_EQ(ReadBytes(home / "Personal/taro/Kalvo.KVD"),
              ReadBytes(home / "Personal/taro/2026／12／19.KV_"));
    EXPECT_EQ(ReadBytes(home / "Group/家族/Kalvo.KVD"), group);
    EXPECT_EQ(RegistryRecords(*store, locations).ReadSystem("taro").value().Time, 600);
}

TEST_F(UserRestoreTest, AFailureLeavesBothFilesAndTotalsAsTheyWere)
{
    const auto files = Files();
    const auto rows = Rows();
    auto unchanged = [&] {
        EXPECT_EQ(Files(), files);
        EXPECT_EQ(Rows(), rows);
    };
    for (const char* date : {"2026／12／09", "2026／12／03", "../../x"}) {
        SCOPED_TRACE(date);
        auto s = Services(PosixFiles());
        EXPECT_FALSE(UserRestore(s, hanako, date));
        unchanged();
    }
    {
        SCOPED_TRACE("the totals cannot be written");
        FaultySettingsStore faulty(*store);
        faulty.FailAfter(2);
        BackupServices s{PosixFiles(), faulty, locations, ui};
        EXPECT_FALSE(UserRestore(s, hanako, "2026／12／02"));
        unchanged();
    }
    // Any one file operation failing, the group's written file included.
    bool done = false;
    for (int n = 0; !done; ++n) {
        SCOPED_TRACE(n);
        FaultyFileSystem faulty;
        faulty.FailOnly(n, ENOSPC);
        auto s = Services(faulty);
        done = UserRestore(s, hanako, "2026／12／02").has_value();
        if (!done)
            unchanged();
        ASSERT_LT(n, 200);
    }
}

struct UserScene : UserRestoreTest {
    void TestBody() override {}
    using UserRestoreTest::hanako;
};

// A user restore stopped after any number of file operations (the rest fail, as after a
// kill, and nothing is put back) leaves, once the next start has run, the state before or
// the restored one: never one file restored and the other not, nor files without totals.
TEST(UserRestoreKill, EveryStopLeavesTheStateBeforeOrTheRestoredOne)
{
    const std::string date = "2026／12／02";
    std::map<std::string, std::string> restoredFiles;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> restoredRows;
    {
        UserScene w;
        auto s = w.Services(PosixFiles());
        ASSERT_TRUE(UserRestore(s, w.hanako, date));
        restoredFiles = w.Files();
        restoredRows = w.Rows();
    }
    bool completed = false;
    for (int n = 0; !completed; ++n) {
        SCOPED_TRACE(n);
        UserScene w;
        const auto files = w.Files();
        const auto rows = w.Rows();
        FaultyFileSystem killed;
        killed.FailAfter(n);
        auto k = w.Services(killed);
        completed = UserRestore(k, w.hanako, date).has_value();
        auto s = w.Services(PosixFiles());
        ASSERT_TRUE(FinishInterruptedUserRestore(s));
        if (w.Files() == files) {
            EXPECT_FALSE(completed);
            EXPECT_EQ(w.Rows(), rows);
        } else {
            EXPECT_EQ(w.Files(), restoredFiles);
            EXPECT_EQ(w.Rows(), restoredRows);
        }
        EXPECT_FALSE(Exists(w.home / "UserRestore.new"));
        ASSERT_LT(n, 200) << "the restore never got through";
    }
}

} // namespace
} // namespace kalvora::test
