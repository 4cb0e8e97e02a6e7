#include "GroupWorld.h"

#include "storage/RegistryRecords.h"
#include "storage/UserFiles.h"
#include "support/Files.h"
#include "users/GroupAdmin.h"
#include "users/Membership.h"
#include "users/UnitSums.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <tuple>

using namespace kalvora;
using test::Exists;
using test::GroupWorld;
using test::ReadBytes;

namespace {

using DateKey = std::tuple<int, int, int>;

// Each date's values summed over the records of that date.
std::map<DateKey, DayRecord> ByDate(const std::vector<DayRecord>& records)
{
    std::map<DateKey, DayRecord> days;
    for (const DayRecord& r : records) {
        DayRecord& day = days[{r.Date.Year, r.Date.Month, r.Date.Day}];
        day.Time += r.Time;
        day.Times = static_cast<std::int16_t>(day.Times + r.Times);
        for (std::size_t h = 0; h < 24; ++h)
            day.Hour[h] = static_cast<std::int16_t>(day.Hour[h] + r.Hour[h]);
    }
    // A date held with nothing in it counts as absent.
    std::erase_if(days, [](const auto& d) { return d.second == DayRecord{}; });
    return days;
}

std::map<DateKey, DayRecord> Plus(std::map<DateKey, DayRecord> a,
                                  const std::map<DateKey, DayRecord>& b)
{
    for (const auto& [date, day] : b) {
        DayRecord& into = a[date];
        into.Time += day.Time;
        into.Times = static_cast<std::int16_t>(into.Times + day.Times);
        for (std::size_t h = 0; h < 24; ++h)
            into.Hour[h] = static_cast<std::int16_t>(into.Hour[h] + day.Hour[h]);
    }
    return a;
}

NewGroup GroupG(bool usePassword = false, std::int32_t password = 0)
{
    NewGroup g;
    g.name = "G";
    g.useEntryPassWord = usePassword;
    g.entryPassWord = password;
    g.message = "ようこそ";
    return g;
}

const std::vector<std::string> kSections{"Group\\G\\System", "Public\\System",
                                         "Personal\\A\\System", "Personal\\B\\System"};

} // namespace

class MembershipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.AddUser("A", 40);
        w.AddUser("B", 30, 25); // five dates shared with A, the rest only B's
        ASSERT_TRUE(CreateGroup(w.services, "A", GroupG(), {2024, 6, 1, 10, 0, 0}));
    }
    GroupWorld w;
};

TEST_F(MembershipTest, AJoinedByBIsTheirSumAndBLeavingGivesBackAExactly)
{
    const auto a = w.Records(w.PersonalFile("A"));
    const std::string bFile = ReadBytes(w.PersonalFile("B"));
    EXPECT_EQ(w.Records(w.GroupFile("G")), a);
    EXPECT_EQ(w.Unit("G").Time, w.Totals("A").Time);
    EXPECT_EQ(w.Unit("G").Start, (ClockMark{2024, 6, 1, 10, 0, 0}));

    ASSERT_TRUE(UniteUser(w.services, "B", {"G", std::nullopt}));
    EXPECT_EQ(ByDate(w.Records(w.GroupFile("G"))),
              Plus(ByDate(a), ByDate(w.Records(w.PersonalFile("B")))));
    const GroupSystemRecord joined = w.Unit("G");
    EXPECT_EQ(joined.Time, w.Totals("A").Time + w.Totals("B").Time);
    EXPECT_EQ(joined.StartingTimes, w.Totals("A").StartingTimes + w.Totals("B").StartingTimes);
    EXPECT_EQ(joined.EndingTimes, w.Totals("A").EndingTimes + w.Totals("B").EndingTimes);
    EXPECT_EQ(w.User("B").AccessMode, 2);
    EXPECT_EQ(w.User("B").GroupName, "G");
    // Dates G lacked follow in B's order after G's own records.
    const auto g = w.Records(w.GroupFile("G"));
    ASSERT_EQ(g.size(), 40U + 15U);
    EXPECT_EQ(g[40].Date, w.Records(w.PersonalFile("B"))[15].Date);

    auto removed = SeparateUser(w.services, "B");
    ASSERT_TRUE(removed);
    EXPECT_FALSE(*removed);
    EXPECT_EQ(ByDate(w.Records(w.GroupFile("G"))), ByDate(a));
    EXPECT_EQ(w.Unit("G").Time, w.Totals("A").Time);
    EXPECT_EQ(w.Unit("G").StartingTimes, w.Totals("A").StartingTimes);
    EXPECT_EQ(ReadBytes(w.PersonalFile("B")), bFile);
    EXPECT_EQ(w.User("B").AccessMode, 0);
    EXPECT_EQ(w.User("B").GroupName, "");
    EXPECT_EQ(*GroupMembers(w.services, "G"), std::vector<std::string>{"A"});
}

TEST_F(MembershipTest, ThePublicGroupGainsAndLosesTheSameWay)
{
    ASSERT_TRUE(UniteUser(w.services, "B", {}));
    EXPECT_EQ(w.User("B").AccessMode, 1);
    EXPECT_EQ(w.Records(w.world.home / "Public/Kalvo.KVD"), w.Records(w.PersonalFile("B")));
    ASSERT_TRUE(SeparateUser(w.services, "B"));
    EXPECT_EQ(ByDate(w.Records(w.world.home / "Public/Kalvo.KVD")).size(), 0U);
    auto unit = w.services.registry.ReadUnitSystem(std::nullopt, MeasureKind::Public);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->Time, 0);
}

TEST_F(MembershipTest, TheLastMemberLeavingRemovesTheGroup)
{
    auto removed = SeparateUser(w.services, "A");
    ASSERT_TRUE(removed);
    EXPECT_TRUE(*removed);
    EXPECT_FALSE(Exists(w.world.home / "Group/G"));
    EXPECT_EQ(*w.services.users.FindGroup("G"), 0);
    auto section = w.services.store.GetAllValues("Group\\G\\System");
    ASSERT_TRUE(section);
    EXPECT_FALSE(*section);
    EXPECT_EQ(w.User("A").AccessMode, 0);
}

TEST_F(MembershipTest, AMemberOfAGroupThatIsGoneCanStillLeave)
{
    ASSERT_TRUE(UniteUser(w.services, "B", {"G", std::nullopt}));
    std::filesystem::remove_all(w.world.home / "Group");
    std::filesystem::remove(w.world.home / "Group.sys");
    auto left = SeparateUser(w.services, "B");
    ASSERT_TRUE(left) << left.error();
    EXPECT_EQ(w.User("B").AccessMode, 0);
    EXPECT_FALSE(Exists(w.world.home / "Group/G"));
}

TEST_F(MembershipTest, ARefusedJoinChangesNothingAndSaysWhy)
{
    GroupRecord locked = *w.services.users.GetGroup("G");
    locked.UseEntryPassWord = true;
    locked.EntryPassWord = 12345678;
    ASSERT_TRUE(SaveGroupSettings(w.services, locked));
    EntryList full{};
    full[0] = "A";
    for (std::size_t i = 1; i < kEntrySlots; ++i)
        full[i] = "m" + std::to_string(i);

    struct Case {
        const char* what;
        const char* group;
        std::optional<std::int32_t> password;
        bool fill;
        std::string text;
    };
    const std::vector<Case> cases{
        {"no password", "G", std::nullopt, false, kWrongEntryPassWord},
        {"wrong password", "G", 1234, false, kWrongEntryPassWord},
        {"closed question", "G", -1, false, kWrongEntryPassWord},
        {"vanished group", "H", 12345678, false, "グループ H は見つかりません。転入できません。"},
        {"full list", "G", 12345678, true,
         "グループ G のメンバーは一杯です(64人)。転入できません。"},
    };
    for (const Case& c : cases) {
        if (c.fill) {
            ASSERT_TRUE(w.services.users.WriteEntries(full, w.world.home / "Group/G/Entry.sys"));
        }
        JoinTarget target;
        target.group = c.group;
        target.password = c.password;
        const auto before = w.Snapshot(kSections);
        auto checked = CheckJoin(w.services, "B", target);
        ASSERT_FALSE(checked) << c.what;
        EXPECT_EQ(checked.error(), c.text) << c.what;
        auto joined = UniteUser(w.services, "B", target);
        ASSERT_FALSE(joined) << c.what;
        EXPECT_EQ(joined.error(), c.text) << c.what;
        EXPECT_EQ(w.Snapshot(kSections), before) << c.what;
    }
}

TEST(EntryPassWordMatches, MinusOneNeverOpens)
{
    GroupRecord g;
    EXPECT_TRUE(EntryPassWordMatches(g, std::nullopt));
    g.UseEntryPassWord = true;
    g.EntryPassWord = 42;
    EXPECT_TRUE(EntryPassWordMatches(g, 42));
    EXPECT_FALSE(EntryPassWordMatches(g, 41));
    EXPECT_FALSE(EntryPassWordMatches(g, std::nullopt));
    g.EntryPassWord = -1;
    EXPECT_FALSE(EntryPassWordMatches(g, -1));
}

TEST_F(MembershipTest, AFailureAtAnyStepOfAJoinOrALeaveLeavesTheOldState)
{
    for (const bool join : {true, false}) {
        if (!join) {
            ASSERT_TRUE(UniteUser(w.services, "B", {"G", std::nullopt}));
        }
        int failures = 0;
        for (int n = 0;; ++n) {
            const auto before = w.Snapshot(kSections);
            w.world.files.FailOnly(n);
            const bool done = join ? UniteUser(w.services, "B", {"G", std::nullopt}).has_value()
                                   : SeparateUser(w.services, "B").has_value();
            w.world.files.Heal();
            if (done)
                break;
            ++failures;
            ASSERT_EQ(w.Snapshot(kSections), before) << (join ? "join" : "leave") << " step " << n;
        }
        EXPECT_GT(failures, 5) << join;
        EXPECT_EQ(w.User("B").AccessMode, join ? 2 : 0);
    }
    // The settings store failing is undone the same way.
    const auto before = w.Snapshot(kSections);
    w.world.store->FailAfter(0);
    EXPECT_FALSE(UniteUser(w.services, "B", {"G", std::nullopt}));
    w.world.store->Heal();
    EXPECT_EQ(w.Snapshot(kSections), before);
}

TEST(UnitSums, HoldAtTheFieldsLimitsAndAtZeroAndSayWhere)
{
    DayRecord big;
    big.Date = {2024, 1, 2, 3, 4, 5};
    big.Time = 2'000'000'000;
    big.Times = 32'000;
    big.Hour[5] = 30'000;
    GroupSystemRecord unit;
    unit.Time = 2'000'000'000;
    unit.StartingTimes = 32'000;
    SystemRecord personal;
    personal.Time = 2'000'000'000;
    personal.StartingTimes = 1'000;

    UnitChange joined = JoinedUnit({big}, unit, {big}, personal);
    ASSERT_EQ(joined.records.size(), 1U);
    EXPECT_EQ(joined.records[0].Time, 2'147'483'647);
    EXPECT_EQ(joined.records[0].Times, 32'767);
    EXPECT_EQ(joined.records[0].Hour[5], 32'767);
    EXPECT_EQ(joined.totals.Time, 2'147'483'647);
    EXPECT_EQ(joined.totals.StartingTimes, 32'767);
    EXPECT_EQ(joined.held.size(), 5U);
    EXPECT_EQ(joined.held[0], "2024/1/2 の Time は上限を超えたため上限値にしました");

    DayRecord small = big;
    small.Time = 10;
    UnitChange left = LeftUnit({small}, GroupSystemRecord{}, {big}, personal);
    EXPECT_EQ(left.records[0].Time, 0);
    EXPECT_EQ(left.totals.Time, 0);
    EXPECT_EQ(left.held[0], "2024/1/2 の Time は0を下回るため0にしました");

    // A date the unit holds twice: the first one takes it all.
    DayRecord other = small;
    UnitChange twice = JoinedUnit({small, other}, {}, {small}, {});
    EXPECT_EQ(twice.records[0].Time, 20);
    EXPECT_EQ(twice.records[1].Time, 10);
}

TEST_F(MembershipTest, HeldSumsGoToTheErrorLog)
{
    SystemRecord huge = w.Totals("B");
    huge.Time = 2'100'000'000;
    ASSERT_TRUE(w.services.registry.WriteSystem(huge, "B"));
    GroupSystemRecord unit = w.Unit("G");
    unit.Time = 2'100'000'000;
    ASSERT_TRUE(w.services.registry.WriteUnitSystem(unit, "G", 2));
    ASSERT_TRUE(UniteUser(w.services, "B", {"G", std::nullopt}));
    EXPECT_EQ(w.Unit("G").Time, 2'147'483'647);
    const std::string log = ReadBytes(w.world.home / "LogFile.log");
    EXPECT_NE(log.find("UniteUser: "), std::string::npos) << log;
    EXPECT_NE(log.find(test::Cp932("合計 の Time")), std::string::npos);
}
