#include "storage/RegistryRecords.h"
#include "base/ValueText.h"
#include "storage/SqliteSettingsStore.h"
#include "support/FaultySettingsStore.h"
#include "support/RecordBuilders.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace kalvora;
using kalvora::test::FaultySettingsStore;
using kalvora::test::OpenStore;
using kalvora::test::SaveSetting;
using kalvora::test::SettingKeys;
using kalvora::test::TempFolder;
using kalvora::test::User;

namespace {

const std::vector<std::string> kSystemKeys = {
    "IsAllRight",
    "StartYear",
    "StartMonth",
    "StartDay",
    "StartHour",
    "StartMinute",
    "StartSecond",
    "LastYear",
    "LastMonth",
    "LastDay",
    "LastHour",
    "LastMinute",
    "LastSecond",
    "Time",
    "StartingTimes",
    "EndingTimes",
    "OverLapTime",
    "DayGraphMax",
    "MonthGraphMax",
    "YearGraphMax",
    "MSG",
    "MSGCount",
    "MSGAI",
    "KeepWatchApplication",
    "ActivedApplication",
    "CheckFreeSpace",
    "Timer",
    "Completed",
    "ShowSysInfo",
    "FileBackup",
    "CloseMSG",
    "CloseMSGTime",
    "InfoFormat",
    "NextPertyTime",
    "PauseWhileLocked",
};
const std::vector<std::string> kUnitKeys = {
    "StartYear", "StartMonth",    "StartDay",    "StartHour", "StartMinute", "StartSecond",
    "LastYear",  "LastMonth",     "LastDay",     "LastHour",  "LastMinute",  "LastSecond",
    "Time",      "StartingTimes", "EndingTimes", "Completed",
};
const std::vector<std::string> kPublicKeys = {"Version",       "Path",        "Time",
                                              "StartingTimes", "EndingTimes", "Completed"};

// Every field away from its default.
SystemRecord SampleSystem()
{
    SystemRecord r;
    r.IsAllRight = true;
    r.Start = {2024, 2, 29, 23, 59, 58};
    r.Last = {2025, 1, 1, 0, 0, 1};
    r.Time = 2147483647;
    r.StartingTimes = 32767;
    r.EndingTimes = -32768;
    r.OverLapTime = 0;
    r.DayGraphMax = 1800;
    r.MonthGraphMax = 86400;
    r.YearGraphMax = 2678400;
    r.MSG = false;
    r.MSGCount = 7;
    r.MSGAI = false;
    r.KeepWatchApplication = false;
    r.ActivedApplication = "無題 - メモ帳 = 100%";
    r.CheckFreeSpace = false;
    r.Timer = true;
    r.Completed = false;
    r.ShowSysInfo = false;
    r.FileBackup = false;
    r.CloseMSG = false;
    r.CloseMSGTime = 2.5F;
    r.InfoFormat = "#Hou時間 #Min分";
    r.NextPertyTime = 0;
    r.PauseWhileLocked = true;
    return r;
}

GroupSystemRecord SampleUnit(std::int32_t time = 86399)
{
    GroupSystemRecord r;
    r.Start = {1998, 4, 1, 9, 0, 0};
    r.Last = {1999, 12, 31, 23, 59, 59};
    r.Time = time;
    r.StartingTimes = 12;
    r.EndingTimes = 11;
    r.Completed = false;
    return r;
}

template <typename T> Status StatusOf(const Result<T>& result)
{
    if (!result)
        return std::unexpected(result.error());
    return {};
}

// The current user is a member; Locations is told of every change, as the recorder tells it.
class RegistryRecordsTest : public ::testing::Test {
protected:
    SqliteSettingsStore& Store() { return *m_store; }

    std::vector<std::string> Keys(const std::string& section)
    {
        return SettingKeys(Store(), section);
    }
    std::string Value(const std::string& section, const std::string& key)
    {
        return Store().GetValue(section, key, "<absent>").value();
    }
    void Save(const std::string& section, const std::string& key, const std::string& value)
    {
        SaveSetting(Store(), section, key, value);
    }

    TempFolder m_folder;
    std::unique_ptr<SqliteSettingsStore> m_store = OpenStore(m_folder / "Registry.db");
    UserRecord m_user = User("taro", 0);
    Locations m_locations{m_folder.Path(), m_user};
    RegistryRecords m_records{*m_store, m_locations};
};

} // namespace

TEST_F(RegistryRecordsTest, EachWriteIsOneSaveOfEveryKeyInFieldOrder)
{
    FaultySettingsStore counting(Store());
    const RegistryRecords records(counting, m_locations);
    const struct Case {
        const char* name;
        std::function<Status()> write;
        std::string section;
        const std::vector<std::string>& keys;
    } cases[] = {
        {"system", [&] { return records.WriteSystem(SystemRecord{}); }, "Personal\\taro\\System",
         kSystemKeys},
        {"unit", [&] { return records.WriteUnitSystem(GroupSystemRecord{}, "G", 2); },
         "Group\\G\\System", kUnitKeys},
        {"public", [&] { return records.WritePublicSystem(PublicSystemRecord{}); }, "PublicSystem",
         kPublicKeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = counting.Operations();
        ASSERT_TRUE(c.write());
        EXPECT_EQ(counting.Operations() - before, 1);
        EXPECT_EQ(Keys(c.section), c.keys);
    }
    EXPECT_EQ(kSystemKeys.size(), 35U);
    EXPECT_EQ(kUnitKeys.size(), 16U);
    EXPECT_EQ(kPublicKeys.size(), 6U);
}

TEST_F(RegistryRecordsTest, TextForms)
{
    ASSERT_TRUE(m_records.WriteSystem(SampleSystem()));
    const std::string s = "Personal\\taro\\System";
    const std::pair<const char*, const char*> cases[] = {
        {"IsAllRight", "True"},
        {"MSG", "False"},
        {"StartYear", "2024"},
        {"Time", "2147483647"},
        {"EndingTimes", "-32768"},
        {"CloseMSGTime", "2.5"},
        {"ActivedApplication", "無題 - メモ帳 = 100%"},
        {"NextPertyTime", "0"},
        {"PauseWhileLocked", "True"},
    };
    for (const auto& [key, text] : cases)
        EXPECT_EQ(Value(s, key), text) << key;

    SystemRecord four;
    four.CloseMSGTime = 4.0F;
    ASSERT_TRUE(m_records.WriteSystem(four));
    EXPECT_EQ(Value(s, "CloseMSGTime"), "4");
    EXPECT_EQ(m_records.ReadSystem().value().CloseMSGTime, 4.0F);
}

TEST_F(RegistryRecordsTest, RecordsReadBackAsWritten)
{
    ASSERT_TRUE(m_records.WriteSystem(SampleSystem()));
    EXPECT_EQ(m_records.ReadSystem().value(), SampleSystem());
    EXPECT_EQ(m_records.ReadSystem().value().CloseMSGTime, 2.5F);

    ASSERT_TRUE(m_records.WriteUnitSystem(SampleUnit(), "Team", 2));
    EXPECT_EQ(m_records.ReadUnitSystem("Team", MeasureKind::Group).value(), SampleUnit());

    PublicSystemRecord program;
    program.Version = 210;
    program.Path = "/opt/kalvora/";
    program.Time = -1;
    program.StartingTimes = 3;
    program.EndingTimes = 2;
    program.Completed = false;
    ASSERT_TRUE(m_records.WritePublicSystem(program));
    EXPECT_EQ(m_records.ReadPublicSystem().value(), program);
}

TEST_F(RegistryRecordsTest, AbsentKeysReadAsTheirDefaults)
{
    const SystemRecord system = m_records.ReadSystem().value();
    EXPECT_TRUE(system.MSG);
    EXPECT_EQ(system.OverLapTime, 5);
    EXPECT_EQ(system.DayGraphMax, 3600);
    EXPECT_EQ(system.MonthGraphMax, 1440);
    EXPECT_EQ(system.YearGraphMax, 8760);
    EXPECT_EQ(system.CloseMSGTime, 4.0F);
    EXPECT_EQ(system.NextPertyTime, 50);
    EXPECT_FALSE(system.IsAllRight);
    EXPECT_FALSE(system.Timer);
    EXPECT_FALSE(system.PauseWhileLocked);
    EXPECT_TRUE(system.Completed);
    EXPECT_EQ(system.InfoFormat, "\\Hou：#Min：#Sec 経過");
    EXPECT_EQ(system.Start, ClockMark{});
    EXPECT_EQ(system.Time, 0);
    EXPECT_EQ(system.ActivedApplication, "");
    EXPECT_EQ(system, SystemRecord{});

    EXPECT_EQ(m_records.ReadUnitSystem(std::nullopt, MeasureKind::Public).value(),
              GroupSystemRecord{});

    const PublicSystemRecord program = m_records.ReadPublicSystem().value();
    EXPECT_EQ(program.Path, m_folder.Path());
    EXPECT_TRUE(program.Completed);
    EXPECT_EQ(program.Version, 0);
}

TEST_F(RegistryRecordsTest, AMissingEndingTimesIsTheStartingTimesJustRead)
{
    Save("Personal\\taro\\System", "StartingTimes", "12");
    Save("Public\\System", "StartingTimes", "12");
    Save("PublicSystem", "StartingTimes", "12");
    EXPECT_EQ(m_records.ReadSystem().value().EndingTimes, 12);
    EXPECT_EQ(m_records.ReadUnitSystem(std::nullopt, MeasureKind::Public).value().EndingTimes, 12);
    // The program-wide record has a plain 0 for it.
    EXPECT_EQ(m_records.ReadPublicSystem().value().EndingTimes, 0);

    Save("Personal\\taro\\System", "EndingTimes", "3");
    EXPECT_EQ(m_records.ReadSystem().value().EndingTimes, 3);
}

TEST_F(RegistryRecordsTest, BooleansReadFromEitherTextForm)
{
    const struct {
        const char* text;
        bool want;
    } cases[] = {{"-1", true},   {"0", false}, {"True", true},     {"false", false},
                 {"TRUE", true}, {"1", true},  {" False ", false}, {"2.5", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Save("Personal\\taro\\System", "IsAllRight", c.text);
        Save("Personal\\taro\\System", "MSG", c.text);
        const SystemRecord r = m_records.ReadSystem().value();
        EXPECT_EQ(r.IsAllRight, c.want);
        EXPECT_EQ(r.MSG, c.want);
    }
}

TEST_F(RegistryRecordsTest, KeysAreFoundWhateverTheirCaseAndOrder)
{
    Save("Personal\\taro\\System", "nextpertytime", "70");
    Save("Personal\\taro\\System", "TIME", "9");
    Save("Personal\\taro\\System", "startyear", "2001");
    const SystemRecord r = m_records.ReadSystem().value();
    EXPECT_EQ(r.NextPertyTime, 70);
    EXPECT_EQ(r.Time, 9);
    EXPECT_EQ(r.Start.Year, 2001);
}

TEST_F(RegistryRecordsTest, ABlankUserNameMeansTheSharedPersonalSection)
{
    m_user = User("  ", 0);
    m_locations.Follow(m_user);
    SystemRecord record;
    record.Time = 31;
    ASSERT_TRUE(m_records.WriteSystem(record));
    EXPECT_EQ(Value("Personal\\System", "Time"), "31");
    EXPECT_EQ(m_records.ReadSystem().value().Time, 31);
    EXPECT_EQ(m_records.ReadSystem("").value().Time, 31);
    EXPECT_EQ(m_records.ReadUnitSystem().value().Time, 31);
}

TEST_F(RegistryRecordsTest, ThePersonalUnitIsThePersonalSection)
{
    ASSERT_TRUE(m_records.WriteSystem(SampleSystem()));
    const SystemRecord system = m_records.ReadSystem().value();
    const GroupSystemRecord unit = m_records.ReadUnitSystem().value();
    EXPECT_EQ(unit.Start, system.Start);
    EXPECT_EQ(unit.Last, system.Last);
    EXPECT_EQ(unit.Time, system.Time);
    EXPECT_EQ(unit.StartingTimes, system.StartingTimes);
    EXPECT_EQ(unit.EndingTimes, system.EndingTimes);
    EXPECT_EQ(unit.Completed, system.Completed);
}

TEST_F(RegistryRecordsTest, UnitSections)
{
    using Mode = std::optional<std::uint8_t>;
    using Name = std::optional<std::string>;
    const struct Case {
        UserRecord user;
        Name name;
        Mode mode;
        std::string section;
    } writes[] = {
        {User("taro", 2, "Team "), {}, {}, "Group\\Team\\System"},
        {User("taro", 2, "Team"), "Other", {}, "Group\\Other\\System"},
        {User("taro", 2, "Team"), {}, 1, "Public\\System"},
        {User("taro", 0), {}, 1, "Public\\System"},
        {User("taro", 1), {}, {}, "Public\\System"},
        {User("taro", 0), "G", 2, "Group\\G\\System"},
        {User("taro", 1), "hanako", 0, "Personal\\hanako\\System"},
        {User("taro", 0), {}, {}, "Personal\\taro\\System"},
        {User("taro", 2, "Team"), {}, 0, "Personal\\taro\\System"},
    };
    std::int32_t time = 100;
    for (const Case& c : writes) {
        SCOPED_TRACE(c.section);
        m_user = c.user;
        m_locations.Follow(m_user);
        ASSERT_TRUE(m_records.WriteUnitSystem(SampleUnit(++time), c.name, c.mode));
        EXPECT_EQ(Value(c.section, "Time"), std::to_string(time));
        EXPECT_EQ(Keys(c.section).size(), 16U);
    }

    const struct Read {
        UserRecord user;
        Name name;
        MeasureKind kind;
        std::string section;
    } reads[] = {
        {User("taro", 2, "Team "), {}, MeasureKind::CurrentUnit, "Group\\Team\\System"},
        {User("taro", 0), "G", MeasureKind::Group, "Group\\G\\System"},
        {User("taro", 0), {}, MeasureKind::Public, "Public\\System"},
        {User("taro", 1), {}, MeasureKind::CurrentUnit, "Public\\System"},
        {User("taro", 1), "hanako", MeasureKind::Personal, "Personal\\hanako\\System"},
        {User("taro", 0), {}, MeasureKind::CurrentUnit, "Personal\\taro\\System"},
    };
    for (const Read& c : reads) {
        SCOPED_TRACE(c.section);
        m_user = c.user;
        m_locations.Follow(m_user);
        Save(c.section, "Time", "777");
        EXPECT_EQ(m_records.ReadUnitSystem(c.name, c.kind).value().Time, 777);
    }
}

TEST_F(RegistryRecordsTest, ATextThatDoesNotConvertIsReportedOrDefaulted)
{
    const std::string s = "Personal\\taro\\System";
    const struct Case {
        const char* key;
        const char* text;
    } cases[] = {{"Time", "abc"}, {"Time", ""},          {"StartingTimes", "40000"},
                 {"MSG", "yes"},  {"CloseMSGTime", "x"}, {"OverLapTime", "1e9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        ASSERT_TRUE(Store().DeleteValues());
        Save(s, "IsAllRight", "True");
        Save(s, c.key, c.text);
        Save(s, "NextPertyTime", "60");

        auto failed = m_records.ReadSystem();
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().code, kCodeBadValue);
        EXPECT_EQ(failed.error().description, BadValue(s, c.key, c.text).description);

        std::vector<Error> bad;
        auto read = m_records.ReadSystem(std::nullopt, &bad);
        ASSERT_TRUE(read);
        ASSERT_EQ(bad.size(), 1U);
        EXPECT_EQ(bad[0].description, BadValue(s, c.key, c.text).description);
        SystemRecord want;
        want.IsAllRight = true;
        want.NextPertyTime = 60;
        EXPECT_EQ(*read, want);
    }
    const std::string message = BadValue(s, "Time", "abc").description;
    EXPECT_NE(message.find("Personal\\taro\\System"), std::string::npos);
    EXPECT_NE(message.find("Time"), std::string::npos);
    EXPECT_NE(message.find("\"abc\""), std::string::npos);
}

TEST_F(RegistryRecordsTest, EveryBadTextIsCollectedOnce)
{
    Save("Public\\System", "StartingTimes", "many");
    Save("Public\\System", "Time", "");
    Save("Public\\System", "Completed", "maybe");
    std::vector<Error> bad;
    const GroupSystemRecord unit =
        m_records.ReadUnitSystem(std::nullopt, MeasureKind::Public, &bad).value();
    ASSERT_EQ(bad.size(), 3U);
    EXPECT_EQ(bad[0].description, BadValue("Public\\System", "Time", "").description);
    EXPECT_EQ(bad[1].description, BadValue("Public\\System", "StartingTimes", "many").description);
    EXPECT_EQ(bad[2].description, BadValue("Public\\System", "Completed", "maybe").description);
    EXPECT_EQ(unit, GroupSystemRecord{});

    bad.clear();
    Save("PublicSystem", "Version", "2.1.0");
    const PublicSystemRecord program = m_records.ReadPublicSystem(&bad).value();
    ASSERT_EQ(bad.size(), 1U);
    EXPECT_EQ(program.Version, 0);
    EXPECT_EQ(program.Path, m_folder.Path());
}

TEST_F(RegistryRecordsTest, AFailingStoreFailsTheOperation)
{
    FaultySettingsStore faulty(Store());
    const RegistryRecords records(faulty, m_locations);
    faulty.FailAfter(0, SQLITE_FULL);
    const std::function<Status()> operations[] = {
        [&] { return StatusOf(records.ReadSystem()); },
        [&] { return StatusOf(records.ReadUnitSystem()); },
        [&] { return StatusOf(records.ReadPublicSystem()); },
        [&] { return records.WriteSystem(SystemRecord{}); },
        [&] { return records.WriteUnitSystem(GroupSystemRecord{}, {}, 1); },
        [&] { return records.WritePublicSystem(PublicSystemRecord{}); },
    };
    for (const auto& operation : operations) {
        auto result = operation();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, SQLITE_FULL);
    }
    EXPECT_EQ(faulty.Failures(), 6);
    EXPECT_EQ(Store().GetAllValues("PublicSystem").value(), std::nullopt);
}

TEST_F(RegistryRecordsTest, AWriteThatFailsInTheMiddleLeavesTheOldRecordWhole)
{
    SystemRecord oldRecord;
    oldRecord.Time = 1000;
    oldRecord.Timer = false;
    ASSERT_TRUE(m_records.WriteSystem(oldRecord));

    // The store fails at "Timer", the 27th of 34 keys, after the first 26 have been written.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_folder / "Registry.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER fail BEFORE UPDATE ON registry WHEN NEW.key = 'Timer'"
                           " BEGIN SELECT RAISE(FAIL, 'no space'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    SystemRecord newRecord = SampleSystem();
    auto written = m_records.WriteSystem(newRecord);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().description.find("[Personal\\taro\\System] Timer"),
              std::string::npos);
    EXPECT_EQ(m_records.ReadSystem().value(), oldRecord);

    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER fail", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(m_records.WriteSystem(newRecord));
    EXPECT_EQ(m_records.ReadSystem().value(), newRecord);
}
