#include "GroupWorld.h"

#include "recorder/PrepareStart.h"
#include "storage/RegistryRecords.h"
#include "storage/UserFiles.h"
#include "support/Files.h"
#include "support/RunCommand.h"
#include "support/StoreFixture.h"
#include "users/GroupAdmin.h"
#include "users/Membership.h"
#include "users/MoveIntent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

using namespace kalvora;
using test::GroupWorld;

namespace {

using DateKey = std::tuple<int, int, int>;

// Each date's seconds summed over the records of that date; dates holding nothing left out.
std::map<DateKey, std::int64_t> SecondsByDate(const std::vector<DayRecord>& records)
{
    std::map<DateKey, std::int64_t> days;
    for (const DayRecord& r : records)
        days[{r.Date.Year, r.Date.Month, r.Date.Day}] += r.Time;
    std::erase_if(days, [](const auto& d) { return d.second == 0; });
    return days;
}

// The names whose contents differ between two snapshots, to keep a failure readable.
std::vector<std::string> Changes(const std::map<std::string, std::string>& now,
                                 const std::map<std::string, std::string>& expected)
{
    std::vector<std::string> changes;
    for (const auto& [name, bytes] : now)
        if (!expected.contains(name) || expected.at(name) != bytes)
            changes.push_back(name);
    for (const auto& [name, bytes] : expected)
        if (!now.contains(name))
            changes.push_back(name + " (gone)");
    return changes;
}

struct UnitCase {
    const char* name;
    std::optional<std::string> group; // none: the public group
};

const UnitCase kUnits[] = {{"Group", "G"}, {"Public", std::nullopt}};

class MoveKillTest : public ::testing::TestWithParam<UnitCase> {
protected:
    void SetUp() override
    {
        w.AddUser("A", 40);
        w.AddUser("B", 30, 25); // five dates shared with A
        if (Group()) {
            NewGroup g;
            g.name = "G";
            ASSERT_TRUE(CreateGroup(w.services, "A", g, {2024, 6, 1, 10, 0, 0}));
        } else {
            ASSERT_TRUE(UniteUser(w.services, "A", Target()));
        }
        a = SecondsByDate(w.Records(UnitFile()));
        b = SecondsByDate(w.Records(w.PersonalFile("B")));
        aTime = w.services.registry.ReadUnitSystem(Group(), Kind())->Time;
    }

    const std::optional<std::string>& Group() const { return GetParam().group; }
    JoinTarget Target() const { return {Group(), std::nullopt}; }
    MeasureKind Kind() const { return Group() ? MeasureKind::Group : MeasureKind::Public; }
    std::string UnitFile() const
    {
        return w.services.locations.DataPath("Kalvo.KVD", Kind(), Group());
    }
    std::vector<std::string> Sections() const
    {
        return {Group() ? "Group\\G\\System" : "Public\\System", "Personal\\B\\System"};
    }

    // B joins (or leaves) in a child process that is killed before its `killAt`-th file
    // operation; true when it ran to the end instead.
    bool RunKilled(bool join, int killAt)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            w.world.files.KillAfter(killAt);
            // A connection of its own: one carried across a fork is not to be used.
            auto store = test::OpenStore(w.world.home / "Registry.db");
            RegistryRecords registry(*store, w.services.locations);
            GroupServices s{w.services.users, registry,      *store,        w.services.locations,
                            w.services.fs,    w.services.ui, w.services.log};
            const bool done =
                join ? UniteUser(s, "B", Target()).has_value() : SeparateUser(s, "B").has_value();
            ::_exit(done ? 0 : 3);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            return true;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        return false;
    }

    // The next start of the recorder.
    void Recover()
    {
        w.world.ui.boxAnswers.clear();
        EXPECT_EQ(PrepareStart(w.world.rec()).outcome, EntryOutcome::Measure);
    }

    // The unit holds B's history exactly when Users.sys and Entry.sys say B is a member.
    void ExpectConsistent(bool joined)
    {
        const UserRecord user = w.User("B");
        EXPECT_EQ(user.AccessMode, joined ? (Group() ? 2 : 1) : 0);
        EXPECT_EQ(user.GroupName, joined ? Group().value_or("") : "");
        if (Group()) {
            auto members = GroupMembers(w.services, *Group());
            ASSERT_TRUE(members);
            EXPECT_EQ(std::count(members->begin(), members->end(), "B"), joined ? 1 : 0);
        }
        auto expected = a;
        if (joined)
            for (const auto& [date, seconds] : b)
                expected[date] += seconds;
        EXPECT_EQ(SecondsByDate(w.Records(UnitFile())), expected);
        EXPECT_EQ(w.services.registry.ReadUnitSystem(Group(), Kind())->Time,
                  aTime + (joined ? w.Totals("B").Time : 0));
    }

    GroupWorld w;
    std::map<DateKey, std::int64_t> a;
    std::map<DateKey, std::int64_t> b;
    std::int32_t aTime = 0;
};

} // namespace

TEST_P(MoveKillTest, AKillAtAnyStepOfAJoinOrALeaveIsUndoneAtTheNextStart)
{
    // One join and leave first, so that the unit keeps B's dates (at zero) from here on and a
    // join or a leave always gives the same files.
    ASSERT_TRUE(UniteUser(w.services, "B", Target()));
    const auto joined = w.Snapshot(Sections());
    ASSERT_TRUE(SeparateUser(w.services, "B"));
    const auto left = w.Snapshot(Sections());
    ExpectConsistent(false);

    for (const bool join : {true, false}) {
        const auto& before = join ? left : joined;
        const auto& after = join ? joined : left;
        int kills = 0;
        for (int killAt = 0;; ++killAt) {
            SCOPED_TRACE((join ? "join killed at " : "leave killed at ") + std::to_string(killAt));
            const bool finished = RunKilled(join, killAt);
            Recover();
            // Undone, or (killed after the move counted) done: never between.
            const bool moved = Changes(w.Snapshot(Sections()), after).empty();
            if (!moved) {
                ASSERT_EQ(Changes(w.Snapshot(Sections()), before), std::vector<std::string>{});
            }
            ExpectConsistent(moved == join);
            if (finished) {
                EXPECT_TRUE(moved);
                break;
            }
            ++kills;
            // Retried, the move gives what one move gives.
            ASSERT_TRUE(join ? UniteUser(w.services, "B", Target()).has_value()
                             : SeparateUser(w.services, "B").has_value());
            ASSERT_EQ(Changes(w.Snapshot(Sections()), after), std::vector<std::string>{});
            ASSERT_TRUE(join ? SeparateUser(w.services, "B").has_value()
                             : UniteUser(w.services, "B", Target()).has_value());
            ASSERT_EQ(Changes(w.Snapshot(Sections()), before), std::vector<std::string>{});
        }
        EXPECT_GT(kills, 5);
        if (join) {
            ASSERT_EQ(Changes(w.Snapshot(Sections()), joined), std::vector<std::string>{});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Units, MoveKillTest, ::testing::ValuesIn(kUnits),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_P(MoveKillTest, AUnitChangedSinceACutOffMoveIsLeftAloneAndTheStartSaysSo)
{
    const std::vector<DayRecord> unitBefore = w.Records(UnitFile());
    const std::string pending = w.world.home / "Move.pending";
    // A join cut off once the unit holds B's history.
    for (int killAt = 0;; ++killAt) {
        ASSERT_LT(killAt, 200);
        ASSERT_FALSE(RunKilled(true, killAt));
        if (test::Exists(pending) && w.Records(UnitFile()) != unitBefore)
            break;
        ASSERT_TRUE(RecoverMove(w.services));
    }
    // Then the unit is replaced, as a restore from a backup would.
    DayRecord other;
    other.Date = {2030, 1, 1, 0, 0, 0};
    other.Time = 7;
    ASSERT_TRUE(StoreRecords(w.world.files, UnitFile(), {other}));
    const auto changed = w.Snapshot(Sections());

    EXPECT_EQ(PrepareStart(w.world.rec()).outcome, EntryOutcome::End);
    ASSERT_FALSE(w.world.ui.boxes.empty());
    EXPECT_NE(w.world.ui.boxes.back().text.find("Move.pending"), std::string::npos);
    EXPECT_EQ(Changes(w.Snapshot(Sections()), changed), std::vector<std::string>{});
}

// kalvoctl changes data only on a settled folder: its first change undoes a cut-off move as
// the recorder's start would, rather than building on the half-done state.
TEST_P(MoveKillTest, KalvoctlUndoesACutOffMoveBeforeItChangesAnything)
{
    const auto before = w.Snapshot(Sections());
    const std::string pending = w.world.home / "Move.pending";
    for (int killAt = 0;; ++killAt) {
        ASSERT_FALSE(RunKilled(true, killAt)) << "the join never stood half-done";
        if (test::Exists(pending) && !Changes(w.Snapshot(Sections()), before).empty())
            break;
        Recover();
    }
    const auto r = test::RunCtl(w.world.home.Path(), {"reg", "set", "Misc", "Key", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("途中で止まったグループの移動を元に戻しました。"), std::string::npos)
        << r.out;
    EXPECT_FALSE(test::Exists(pending));
    auto now = w.Snapshot(Sections());
    now.erase("Kalvora.lock"); // the folder's instance lock, which kalvoctl held
    EXPECT_EQ(Changes(now, before), std::vector<std::string>{});
    ExpectConsistent(false);
}
