#include "companion/Greetings.h"
#include "recorder/Ending.h"
#include "recorder/MeasurementTick.h"
#include "recorder/PrepareStart.h"
#include "recorder/Startup.h"
#include "storage/DayRecordCodec.h"
#include "support/RecordBuilders.h"
#include "support/RecorderFixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

using namespace kalvora;
using namespace kalvora::test;

namespace {

constexpr int kErrnos[] = {ENOSPC, EACCES, EIO};

// A recorder started on a world whose files or store may fail, with its tick.
struct Measuring {
    explicit Measuring(std::uint8_t mode = 0)
    {
        if (mode != 0) {
            EXPECT_TRUE(
                world.rec().users.WriteUser(User(world.userName, mode, mode == 2 ? "Team" : "")));
        }
    }

    // `beforeMeasuring` runs between the entry steps and the start of measurement.
    void Start(const std::function<void()>& beforeMeasuring = {})
    {
        StartMeasuring(world, tick, beforeMeasuring);
    }
    void Run(int seconds) { RunTimer(world, *tick, seconds); }

    bool Shown(const std::string& part) const
    {
        return std::any_of(world.ui.messages.begin(), world.ui.messages.end(),
                           [&](const std::string& m) { return m.find(part) != std::string::npos; });
    }

    // Each failure is told once: no line but the empty one comes twice.
    std::string Repeated() const
    {
        std::map<std::string, int> seen;
        for (const std::string& m : world.ui.messages) {
            if (!m.empty() && ++seen[m] == 2)
                return m;
        }
        return {};
    }

    RecorderWorld world;
    std::unique_ptr<MeasurementTick> tick;
};

// Whole 78-byte records only, each with Time equal to its hour cells; the records.
std::vector<DayRecord> WholeRecords(const std::string& path)
{
    const std::string bytes = Exists(path) ? ReadBytes(path) : std::string();
    EXPECT_EQ(bytes.size() % kDayRecordSize, 0U) << path;
    const std::vector<DayRecord> records = UnpackDayRecords(bytes);
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].Time, HourSum(records[i])) << path << " record " << i + 1;
    return records;
}

std::string Describe(int errnum)
{
    return std::to_string(errnum) + ":" + ErrnoDescription(errnum);
}

} // namespace

TEST(IoFault, ARecordFileThatCannotBeWrittenIsToldOnceAndCaughtUp)
{
    struct Case {
        const char* what;
        std::uint8_t mode;
        bool wholeFolder; // the error log fails as well
    } cases[] = {{"personal", 0, false}, {"unit", 1, false}, {"folder", 1, true}};
    for (const Case& c : cases) {
        for (const int errnum : kErrnos) {
            SCOPED_TRACE(std::string(c.what) + " " + Describe(errnum));
            Measuring m(c.mode);
            m.Start();
            m.Run(2);
            const std::string personal = m.world.PersonalFile();
            const std::string unit = m.world.home / "Public/Kalvo.KVD";
            const std::string failing =
                c.wholeFolder ? m.world.home.Path() : (c.mode == 0 ? personal : unit);
            m.world.files.FailPaths(failing, errnum);
            m.Run(5);
            ASSERT_EQ(m.world.ui.boxes.size(), 1U) << "one report, not one per second";
            const std::string& box = m.world.ui.boxes[0].text;
            EXPECT_EQ(box.rfind(Describe(errnum), 0), 0U) << box;
            EXPECT_NE(box.find("Record ﾌﾟﾛｼｰｼﾞｬ でエラーが発生しました。"), std::string::npos)
                << box;
            EXPECT_EQ(box.find("エラーログにも書き込めませんでした") != std::string::npos,
                      c.wholeFolder)
                << box;
            EXPECT_TRUE(m.Repeated().empty()) << m.Repeated();

            m.world.files.Heal();
            m.Run(1);
            EXPECT_TRUE(m.Shown("記録ファイルへの書き込みが回復しました。"));
            for (const std::string& file : {personal, unit}) {
                if (c.mode == 0 && file == unit)
                    continue;
                const auto days = WholeRecords(file);
                ASSERT_EQ(days.size(), 1U) << file;
                EXPECT_EQ(days[0].Time, 8) << file << ": the seconds of the failing time are kept";
                EXPECT_EQ(days[0].Times, 1) << file;
            }
            auto stored = m.world.rec().registry.ReadSystem();
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->Time, 8);
        }
    }
}

TEST(IoFault, UsersAndGroupsThatCannotBeReadAtStartAreToldAndMeasuringGoesOn)
{
    struct Case {
        const char* file;
        std::uint8_t mode;
        const char* told;
    } cases[] = {
        {"Users.sys", 0, "ユーザー情報 (Users.sys) を読み書きできません。個人単位で計測します。"},
        {"Group.sys", 2, "グループ情報 (Group.sys) を読めません。"},
    };
    for (const Case& c : cases) {
        for (const int errnum : kErrnos) {
            SCOPED_TRACE(std::string(c.file) + " " + Describe(errnum));
            Measuring m(c.mode);
            m.world.files.FailPaths(c.file, errnum);
            m.Start();
            m.Run(3);
            EXPECT_TRUE(m.Shown(std::string(c.told) + " (" + std::to_string(errnum) + ":" +
                                m.world.home.Path() + c.file + ": " + ErrnoDescription(errnum) +
                                ")"));
            EXPECT_TRUE(m.Repeated().empty()) << m.Repeated();
            EXPECT_EQ(m.world.host.calls, (std::vector<std::string>{"tray", "start"}));
            EXPECT_EQ(m.world.state().CurrentSystem.Time, 3);
            const auto days = WholeRecords(m.world.PersonalFile());
            ASSERT_EQ(days.size(), 1U);
            EXPECT_EQ(days[0].Time, 3);
            auto stored = m.world.rec().registry.ReadSystem();
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->Time, 3);

            // Once the file can be read, the next start finds the user as before.
            m.world.files.Heal();
            m.world.Restart();
            m.world.ui.messages.clear();
            m.Start();
            EXPECT_FALSE(m.Shown(c.told));
            EXPECT_EQ(m.world.state().CurrentUser.AccessMode, c.mode);
            EXPECT_EQ(ReadBytes(m.world.home / "Users.sys").size(), 151U);
        }
    }
}

TEST(IoFault, AMemberListThatCannotBeWrittenStaysAsItWas)
{
    for (const int errnum : kErrnos) {
        SCOPED_TRACE(Describe(errnum));
        RecorderWorld world("taro");
        world.state().CurrentUser.AccessMode = 2;
        world.state().CurrentUser.GroupName = "Team";
        world.rec().locations.Follow(world.state().CurrentUser);
        world.rec().locations.MakeFolders(world.files);
        UserFiles& users = world.rec().users;
        const std::array<std::string, 2> before{"taro", "hanako"};
        ASSERT_TRUE(users.WriteEntries(before));
        const std::string file = world.home / "Group/Team/Entry.sys";
        const std::string bytes = ReadBytes(file);

        world.files.FailPaths("Entry.sys", errnum);
        const std::array<std::string, 3> after{"jiro", "saburo", "shiro"};
        const auto written = users.WriteEntries(after);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().code, errnum);
        EXPECT_NE(written.error().description.find(file), std::string::npos);
        const auto read = users.ReadEntries();
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, errnum);

        world.files.Heal();
        EXPECT_EQ(ReadBytes(file), bytes);
        const auto names = users.ReadEntries();
        ASSERT_TRUE(names);
        EXPECT_EQ((*names)[0], "taro");
        EXPECT_EQ((*names)[1], "hanako");
    }
}

TEST(IoFault, DailyCopiesThatCannotBeMadeAreToldAndLeaveNoPart)
{
    for (const char* part : {".KV_", ".sy_"}) {
        for (const int errnum : kErrnos) {
            SCOPED_TRACE(std::string(part) + " " + Describe(errnum));
            Measuring m;
            m.Start();
            m.Run(2);
            m.world.Restart();
            m.world.clock.SetNow({2024, 5, 26, 9, 0, 0}); // a new day: new copies are due
            m.world.files.FailPaths(part, errnum);
            m.Start();
            m.Run(2);
            EXPECT_TRUE(m.Shown("日付つきコピーを作れません。"));
            EXPECT_TRUE(m.Repeated().empty()) << m.Repeated();
            m.world.files.Heal();
            auto listed = m.world.files.List(m.world.home / "Personal/taro/", "*2024／05／26*");
            ASSERT_TRUE(listed);
            for (const std::string& name : *listed)
                EXPECT_EQ(name.find(".tmp~"), std::string::npos) << name;
            EXPECT_EQ(WholeRecords(m.world.PersonalFile()).size(), 2U);
        }
    }
}

TEST(IoFault, AStoreThatFailsFromTheStartIsToldAndCountingCatchesUp)
{
    for (const int code : {SQLITE_FULL, SQLITE_READONLY, SQLITE_IOERR}) {
        SCOPED_TRACE(code);
        Measuring m;
        m.world.store->FailAfter(0, code);
        m.Start();
        EXPECT_EQ(m.world.host.calls, (std::vector<std::string>{"tray", "start"}));
        m.Run(5);
        EXPECT_TRUE(
            m.Shown("計測の記録を設定ストアに書き込めません。(" + std::to_string(code) + ":"));
        EXPECT_TRUE(m.Repeated().empty()) << m.Repeated();
        // The record file is a store of its own and keeps counting.
        const auto days = WholeRecords(m.world.PersonalFile());
        ASSERT_EQ(days.size(), 1U);
        EXPECT_EQ(days[0].Time, 5);

        m.world.store->Heal();
        m.Run(1);
        EXPECT_TRUE(m.Shown("設定ストアへの書き込みが回復しました。"));
        auto stored = m.world.rec().registry.ReadSystem();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->Time, 6);
        auto pub = m.world.rec().registry.ReadPublicSystem();
        ASSERT_TRUE(pub);
        EXPECT_EQ(pub->Time, 6);
        EXPECT_FALSE(pub->Completed);
    }
}

TEST(IoFault, ASaveThatFailsFromTheStartOfMeasuringIsToldOncePerRunOfFailures)
{
    // The start's accesses of the live records and every tick's save meet the same failure:
    // one report and one log entry until a save succeeds again, a new pair when it fails anew.
    struct Case {
        const char* what;
        std::uint8_t mode;
        bool store;
        const char* logged; // what each report leaves in LogFile.log
    } cases[] = {
        {"record file", 0, false, "ﾌﾟﾛｼｰｼﾞｬでのエラーログです"},
        {"record files of a unit", 1, false, "ﾌﾟﾛｼｰｼﾞｬでのエラーログです"},
        {"store", 0, true, "計測の記録を設定ストアに書き込めません。"},
        {"store of a unit", 1, true, "計測の記録を設定ストアに書き込めません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Measuring m(c.mode);
        const auto fail = [&] {
            if (c.store)
                m.world.store->FailAfter(0, SQLITE_FULL);
            else
                m.world.files.FailPaths("Kalvo.KVD", ENOSPC);
        };
        const auto heal = [&] {
            m.world.store->Heal();
            m.world.files.Heal();
        };
        const auto reports = [&] {
            if (!c.store)
                return static_cast<std::ptrdiff_t>(m.world.ui.boxes.size());
            return std::count_if(
                m.world.ui.messages.begin(), m.world.ui.messages.end(),
                [](const std::string& line) { return line.find("書き込めません") != line.npos; });
        };
        const auto logged = [&] {
            const std::string log = ReadBytes(m.world.home / "LogFile.log");
            const std::string part = Cp932(c.logged);
            std::ptrdiff_t n = 0;
            for (auto at = log.find(part); at != std::string::npos; at = log.find(part, at + 1))
                ++n;
            return n;
        };
        const std::string recovered = c.store ? "設定ストアへの書き込みが回復しました。"
                                              : "記録ファイルへの書き込みが回復しました。";

        m.Start(fail);
        m.Run(3);
        EXPECT_EQ(reports(), 1) << "the start's save and the ticks' are one run";
        EXPECT_EQ(logged(), 1);
        EXPECT_FALSE(m.Shown(recovered));

        heal();
        m.Run(1);
        EXPECT_TRUE(m.Shown(recovered));
        fail();
        m.Run(3);
        EXPECT_EQ(reports(), 2) << "a new run is told again";
        EXPECT_EQ(logged(), 2);
        heal();
        m.Run(1);
        EXPECT_EQ(std::count(m.world.ui.messages.begin(), m.world.ui.messages.end(), recovered), 2);
        EXPECT_EQ(m.world.state().CurrentSystem.Time, 8);
    }
}

TEST(IoFault, AStartOrEndCutOffAtAnyStoreStepCountsAlikeInEveryRecord)
{
    // A store that stops at any step of a start or an end is a kill at that moment: the three
    // records must hold the start (or end) all together or not at all.
    for (const bool ending : {false, true}) {
        for (int step = 0;; ++step) {
            SCOPED_TRACE((ending ? "end, step " : "start, step ") + std::to_string(step));
            Measuring m(1); // a public member: three records
            m.Start();
            m.Run(2);
            if (ending) {
                m.world.store->FailAfter(step);
                EndMeasurement(m.world.rec(), m.world.host, MakeUniformRandom(1));
            } else {
                m.world.Restart();
                m.world.store->FailAfter(step);
                m.Start();
            }
            const bool cut = m.world.store->Failures() > 0;
            m.world.store->Heal();
            auto pub = m.world.rec().registry.ReadPublicSystem();
            auto own = m.world.rec().registry.ReadSystem();
            auto unit = m.world.rec().registry.ReadUnitSystem();
            ASSERT_TRUE(pub && own && unit);
            const int runs = pub->StartingTimes - pub->EndingTimes;
            EXPECT_EQ(own->StartingTimes - own->EndingTimes, runs);
            EXPECT_EQ(unit->StartingTimes - unit->EndingTimes, runs);
            EXPECT_EQ(own->Completed, pub->Completed);
            EXPECT_EQ(unit->Completed, pub->Completed);
            if (!cut)
                break;
        }
    }
}

TEST(IoFault, TodaysRecordUnreadAtTheStartIsAddedToNotWrittenOver)
{
    // The reads fail at the start and for `failingSeconds` more; then the file heals.
    struct Case {
        const char* what;
        std::uint8_t mode;
        int failingSeconds;
    } cases[] = {
        {"personal, healed at once", 0, 0},
        {"personal, healed later", 0, 2},
        {"unit, healed at once", 1, 0},
        {"unit, healed later", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Measuring m(c.mode);
        DayRecord today;
        today.Date = m.world.clock.Now();
        today.Date.Hour = 7;
        today.Time = 500;
        today.Times = 3;
        today.Hour[7] = 500;
        const std::string personal = m.world.PersonalFile();
        const std::string unit = m.world.home / "Public/Kalvo.KVD";
        std::filesystem::create_directories(m.world.home / ("Personal/" + m.world.userName));
        std::filesystem::create_directories(m.world.home / "Public");
        WriteBytes(personal, PackDayRecords({today}));
        WriteBytes(unit, PackDayRecords({today}));

        m.Start([&] { m.world.files.FailPaths("Kalvo.KVD", EIO); });
        m.Run(c.failingSeconds);
        m.world.files.Heal();
        m.Run(3);

        for (const std::string& file : {personal, unit}) {
            if (c.mode == 0 && file == unit)
                continue;
            const auto days = WholeRecords(file);
            ASSERT_EQ(days.size(), 1U) << file;
            EXPECT_EQ(days[0].Times, 4) << file << ": this start is added to the three before";
            EXPECT_EQ(days[0].Hour[7], 500) << file;
            EXPECT_EQ(days[0].Time, 500 + c.failingSeconds + 3) << file;
            EXPECT_EQ(days[0].Date.Hour, 7) << file << ": the record keeps its first start";
        }
    }
}
