#include "GroupWorld.h"

#include "storage/RegistryRecords.h"
#include "storage/UserFiles.h"
#include "support/Files.h"
#include "users/GroupAdmin.h"
#include "users/Membership.h"
#include "users/UnitNames.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kalvora;
using test::Exists;
using test::GroupWorld;
using test::ReadBytes;

namespace {

NewGroup Named(const std::string& name, bool autoDelete = true)
{
    NewGroup g;
    g.name = name;
    g.autoDelete = autoDelete;
    g.message = "新たに参入した新規グループです。";
    return g;
}

const ClockMark kNow{2024, 6, 1, 10, 0, 0};

} // namespace

TEST(CheckUnitName, RefusesWhatWouldLeaveItsFolderOrSlot)
{
    struct Case {
        std::string name;
        NameKind kind;
        std::optional<NameFault> fault;
    };
    const std::vector<std::string> existing{"Alpha", " 家族 "};
    const std::vector<Case> cases{
        {"", NameKind::Group, NameFault::Empty},
        {"   ", NameKind::Group, NameFault::Empty},
        {".", NameKind::Group, NameFault::Dots},
        {"..", NameKind::User, NameFault::Dots},
        {"../Personal/taro", NameKind::Group, NameFault::Separator},
        {"a\\b", NameKind::Group, NameFault::Separator},
        {std::string("a\0b", 3), NameKind::Group, NameFault::Control},
        {"a\tb", NameKind::Group, NameFault::Control},
        {"-rf", NameKind::Group, NameFault::LeadingDash},
        {std::string(33, 'x'), NameKind::Group, NameFault::TooLong},
        {std::string(32, 'x'), NameKind::Group, std::nullopt},
        {"研究室研究室研究室研究室研究室研究室研究室研究室研究室研究室研究", NameKind::Group,
         std::nullopt},
        {"研究室研究室研究室研究室研究室研究室研究室研究室研究室研究室研究室", NameKind::Group,
         NameFault::TooLong},
        {"😀", NameKind::Group, NameFault::NotCodePage932},
        {"Public", NameKind::Group, NameFault::Reserved},
        {"PUBLIC", NameKind::Group, NameFault::Reserved},
        {"Public", NameKind::User, std::nullopt},
        {"alpha", NameKind::Group, NameFault::Taken},
        {"家族", NameKind::Group, NameFault::Taken},
        {"ｶﾙﾎﾞ研究会", NameKind::Group, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckUnitName(c.name, c.kind, existing), c.fault) << c.name;
}

class GroupAdminTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.AddUser("A", 20);
        w.AddUser("B", 10);
        w.AddUser("C", 5);
    }
    std::vector<std::string> Sections(const std::string& group) const
    {
        return {"Group\\" + group + "\\System", "Group\\G\\System", "Personal\\A\\System"};
    }
    GroupWorld w;
};

TEST_F(GroupAdminTest, ARefusedNameChangesNothing)
{
    ASSERT_TRUE(CreateGroup(w.services, "B", Named("G"), kNow));
    w.AddUser("taro", 3);
    for (const std::string name :
         {"", "..", ".", "../Personal/taro", "a\\b", "Public", "g", "-x", "😀"}) {
        const auto before = w.Snapshot(Sections(name));
        auto created = CreateGroup(w.services, "A", Named(name), kNow);
        ASSERT_FALSE(created) << name;
        EXPECT_FALSE(created.error().empty());
        EXPECT_EQ(w.Snapshot(Sections(name)), before) << name;
        RemoveGroup(w.services, name);
        EXPECT_FALSE(DeleteGroup(w.services, name)) << name;
        EXPECT_EQ(w.Snapshot(Sections(name)), before) << name;
        EXPECT_FALSE(RenameGroup(w.services, "G", name)) << name;
        EXPECT_EQ(w.Snapshot(Sections(name)), before) << name;
    }
    EXPECT_EQ(
        CreateGroup(w.services, "A", Named("g"), kNow).error(),
        "既存のグループと名前が重複しています。既存のグループを削除してから再登録して下さい。");
}

TEST_F(GroupAdminTest, RenameCarriesFolderRecordMembersAndSettings)
{
    ASSERT_TRUE(CreateGroup(w.services, "A", Named("G"), kNow));
    ASSERT_TRUE(UniteUser(w.services, "B", {"G", std::nullopt}));
    ASSERT_TRUE(UniteUser(w.services, "C", {"G", std::nullopt}));
    const auto records = w.Records(w.GroupFile("G"));
    const GroupSystemRecord unit = w.Unit("G");

    ASSERT_TRUE(RenameGroup(w.services, "G", "研究室"));
    for (const char* member : {"A", "B", "C"})
        EXPECT_EQ(w.User(member).GroupName, "研究室") << member;
    EXPECT_FALSE(Exists(w.world.home / "Group/G"));
    EXPECT_EQ(w.Records(w.GroupFile("研究室")), records);
    EXPECT_EQ(*w.services.users.CountGroups(), 1);
    EXPECT_EQ(w.services.users.ReadGroup(1)->GroupName, "研究室");
    EXPECT_EQ(w.Unit("研究室"), unit);
    EXPECT_FALSE(*w.services.store.GetAllValues("Group\\G\\System"));
    EXPECT_EQ(*GroupMembers(w.services, "研究室"), (std::vector<std::string>{"A", "B", "C"}));

    w.AddUser("D", 2);
    ASSERT_TRUE(CreateGroup(w.services, "D", Named("X"), kNow));
    EXPECT_EQ(RenameGroup(w.services, "研究室", "x").error(),
              "既存のグループと名前が重複します。グループ名は変更できませんでした。");
}

TEST_F(GroupAdminTest, ARenameThatFailsAtAnyStepIsUndone)
{
    ASSERT_TRUE(CreateGroup(w.services, "A", Named("G"), kNow));
    ASSERT_TRUE(UniteUser(w.services, "B", {"G", std::nullopt}));
    ASSERT_TRUE(UniteUser(w.services, "C", {"G", std::nullopt}));
    int failures = 0;
    for (int n = 0;; ++n) {
        const auto before = w.Snapshot({"Group\\G\\System", "Group\\H\\System"});
        w.world.files.FailOnly(n);
        const bool done = RenameGroup(w.services, "G", "H").has_value();
        w.world.files.Heal();
        if (done)
            break;
        ++failures;
        ASSERT_EQ(w.Snapshot({"Group\\G\\System", "Group\\H\\System"}), before) << n;
    }
    EXPECT_GT(failures, 3);
    EXPECT_EQ(w.User("C").GroupName, "H");
}

TEST_F(GroupAdminTest, RemovingAGroupTakesDotFilesAndLeavesWhatLinksPointTo)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(CreateGroup(w.services, "A", Named("G"), kNow));
    const std::string outside = w.world.home / "outside";
    fs::create_directories(outside + "/deep");
    test::WriteBytes(outside + "/keep.txt", "keep");
    test::WriteBytes(outside + "/deep/keep.txt", "keep");
    const std::string g = w.world.home / "Group/G";
    test::WriteBytes(g + "/.hidden", "x");
    fs::create_directories(g + "/sub/.dot");
    test::WriteBytes(g + "/sub/.dot/.x", "x");
    fs::create_directory_symlink(outside, g + "/sub/link");
    fs::create_symlink(outside + "/keep.txt", g + "/file-link");

    ASSERT_TRUE(SeparateUser(w.services, "A"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(g)));
    EXPECT_EQ(test::ReadBytes(outside + "/keep.txt"), "keep");
    EXPECT_EQ(test::ReadBytes(outside + "/deep/keep.txt"), "keep");
    EXPECT_TRUE(Exists(w.world.home / "Personal/A/Kalvo.KVD"));

    // A group folder that is itself a link: the link goes, the folder it names stays.
    ASSERT_TRUE(CreateGroup(w.services, "A", Named("L"), kNow));
    fs::rename(w.world.home / "Group/L", w.world.home / "elsewhere");
    fs::create_directory_symlink(w.world.home / "elsewhere", w.world.home / "Group/L");
    RemoveFolderTree(w.world.files, w.world.home / "Group/L");
    EXPECT_FALSE(fs::exists(fs::symlink_status(w.world.home / "Group/L")));
    EXPECT_TRUE(Exists(w.world.home / "elsewhere/Entry.sys"));
}

TEST_F(GroupAdminTest, ManagerCommands)
{
    ASSERT_TRUE(CreateGroup(w.services, "A", Named("G", false), kNow));
    ASSERT_TRUE(UniteUser(w.services, "B", {"G", std::nullopt}));
    EXPECT_EQ(DeleteGroup(w.services, "G").error(), "ユーザが存在します。削除できません。");
    EXPECT_FALSE(HandOverManager(w.services, "G", "C"));
    ASSERT_TRUE(HandOverManager(w.services, "G", "B"));
    EXPECT_EQ(w.services.users.GetGroup("G")->Manager, "B");
    ASSERT_TRUE(HandOverManager(w.services, "G", std::nullopt));
    EXPECT_FALSE(w.services.users.GetGroup("G")->HasManager);

    // Break-up without AutoDelete: everyone personal, the group empty and kept.
    ASSERT_TRUE(BreakUpGroup(w.services, "G"));
    EXPECT_EQ(w.User("A").AccessMode, 0);
    EXPECT_EQ(w.User("B").AccessMode, 0);
    EXPECT_EQ(*w.services.users.FindGroup("G"), 1);
    EXPECT_TRUE(std::filesystem::is_empty(w.world.home / "Group/G"));
    EXPECT_EQ(w.Unit("G").Time, 0);
    ASSERT_TRUE(DeleteGroup(w.services, "G"));
    EXPECT_FALSE(Exists(w.world.home / "Group/G"));
    EXPECT_FALSE(Exists(w.world.home / "Group.sys"));

    // With AutoDelete the group goes.
    ASSERT_TRUE(CreateGroup(w.services, "A", Named("H"), kNow));
    ASSERT_TRUE(BreakUpGroup(w.services, "H"));
    EXPECT_EQ(*w.services.users.FindGroup("H"), 0);
    EXPECT_EQ(w.User("A").AccessMode, 0);
}

TEST_F(GroupAdminTest, ACreationThatFailsAtAnyStepLeavesNothing)
{
    int failures = 0;
    for (int n = 0;; ++n) {
        const auto before = w.Snapshot({"Group\\G\\System"});
        w.world.files.FailOnly(n);
        const bool done = CreateGroup(w.services, "A", Named("G"), kNow).has_value();
        w.world.files.Heal();
        if (done)
            break;
        ++failures;
        ASSERT_EQ(w.Snapshot({"Group\\G\\System"}), before) << n;
    }
    EXPECT_GT(failures, 3);
    EXPECT_EQ(w.User("A").GroupName, "G");
}
