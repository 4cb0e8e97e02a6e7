#include "storage/Locations.h"
#include "platform/FileSystem.h"
#include "recorder/PrepareStart.h"
#include "support/Environment.h"
#include "support/RecordBuilders.h"
#include "support/RecorderFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kalvora;
using kalvora::test::Exists;
using kalvora::test::RecorderWorld;
using kalvora::test::ScopedEnvironment;
using kalvora::test::TempFolder;
using kalvora::test::User;

TEST(Locations, ResolveKindFollowsTheUsersMode)
{
    const UserRecord user = User("taro", 0);
    const Locations loc("/p/", user);
    EXPECT_EQ(loc.ResolveKind(), MeasureKind::Personal);
    EXPECT_EQ(loc.ResolveKind(MeasureKind::CurrentUnit, MeasureKind::Group), MeasureKind::Group);
    EXPECT_EQ(loc.ResolveKind(MeasureKind::CurrentUnit, MeasureKind::Public), MeasureKind::Public);
    EXPECT_EQ(loc.ResolveKind(MeasureKind::BackUp), MeasureKind::BackUp);
    EXPECT_EQ(loc.ResolveKind(static_cast<MeasureKind>(7)), static_cast<MeasureKind>(7));
}

TEST(Locations, DataAndSectionPaths)
{
    const UserRecord member = User("taro", 2, "Team ");
    const Locations loc("/p", member); // the folder gains its "/"
    struct Case {
        std::string got, want;
    } cases[] = {
        {loc.DataPath("Kalvo.KVD"), "/p/Group/Team/Kalvo.KVD"},
        {loc.DataPath("Kalvo.KVD", MeasureKind::Group, std::string("Team ")),
         "/p/Group/Team/Kalvo.KVD"},
        {loc.DataPath("Kalvo.KVD", MeasureKind::Personal), "/p/Personal/taro/Kalvo.KVD"},
        {loc.DataPath("*.KV_", MeasureKind::Personal), "/p/Personal/taro/*.KV_"},
        {loc.DataPath("Kalvo.KVD", MeasureKind::Public), "/p/Public/Kalvo.KVD"},
        {loc.DataPath("Users.sys", MeasureKind::ProgramFolder), "/p/Users.sys"},
        {loc.DataPath("Public.PC", MeasureKind::BackUp), "/p/BackUp/Public.PC"},
        {loc.DataPath("x", static_cast<MeasureKind>(7)), "/p/Personal/taro/x"},
        {loc.SectionPath("System"), "Group\\Team\\System"},
        {loc.SectionPath("System", MeasureKind::Group, std::string("Team ")),
         "Group\\Team \\System"},
        {loc.SectionPath("System", MeasureKind::Personal), "Personal\\taro\\System"},
        {loc.SectionPath("System", MeasureKind::BackUp), "Personal\\taro\\System"},
        {loc.SectionPath("System", MeasureKind::Public), "Public\\System"},
        {loc.SectionPath("Personal\\taro", MeasureKind::ProgramFolder), "Personal\\taro"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);

    const UserRecord nobody = User("  ", 0);
    const Locations blank("/p/", nobody);
    EXPECT_EQ(blank.DataPath("Kalvo.KVD"), "/p/Personal/Kalvo.KVD");
    EXPECT_EQ(blank.SectionPath("System", MeasureKind::Personal), "Personal\\System");
}

TEST(Locations, MakeFoldersCreatesTheTreeOnce)
{
    TempFolder home;
    Locations loc(home.Path(), User("taro", 2, "Team"));
    EXPECT_TRUE(loc.MakeFolders(PosixFiles()));
    for (const char* folder :
         {"Public", "Personal", "Group", "BackUp", "Personal/taro", "Group/Team"})
        EXPECT_TRUE(PosixFiles().IsFolder(home / folder)) << folder;
    EXPECT_FALSE(loc.MakeFolders(PosixFiles()));

    loc.Follow(User("hanako", 1, "Other")); // a public member gets no group folder
    EXPECT_TRUE(loc.MakeFolders(PosixFiles()));
    EXPECT_FALSE(PosixFiles().IsFolder(home / "Group/Other"));
}

TEST(Locations, OnlyNamesThatStayOneFolderAreSafe)
{
    struct Case {
        std::string name;
        bool safe;
    } cases[] = {
        {"taro", true}, {"山田 太郎", true},
        {"a.b", true},  {"..a", true},
        {"x-", true},   {"a\\b", true},
        {"", false},    {".", false},
        {"..", false},  {"a/b", false},
        {"/", false},   {"../../etc", false},
        {"-rf", false}, {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafePathName(c.name), c.safe) << c.name;
}

TEST(Locations, AnUnsafeNameNeverLeavesTheUnitFolder)
{
    const std::string refused = std::string(kRefusedNameFolder);
    for (const std::string& bad :
         {std::string(".."), std::string("../../etc"), std::string("a/../../b"), std::string("."),
          std::string("-rf"), std::string("x\0/..", 5)}) {
        const UserRecord user = User(bad, 2, bad);
        const Locations loc("/p/", user);
        EXPECT_EQ(loc.DataPath("Kalvo.KVD", MeasureKind::Personal),
                  "/p/Personal/" + refused + "/Kalvo.KVD");
        EXPECT_EQ(loc.DataPath("Kalvo.KVD"), "/p/Group/" + refused + "/Kalvo.KVD");
        EXPECT_EQ(loc.DataPath("Entry.sys", MeasureKind::Group, " " + bad + " "),
                  "/p/Group/" + refused + "/Entry.sys");
        EXPECT_EQ(loc.DataPath("x", MeasureKind::Personal, bad), "/p/Personal/" + refused + "/x");
    }
    // The names that were always fine stay as they were.
    const UserRecord member = User("..taro", 2, " Team ");
    const Locations loc("/p/", member);
    EXPECT_EQ(loc.DataPath("Kalvo.KVD", MeasureKind::Personal), "/p/Personal/..taro/Kalvo.KVD");
    EXPECT_EQ(loc.DataPath("Kalvo.KVD"), "/p/Group/Team/Kalvo.KVD");
    EXPECT_EQ(loc.DataPath("Kalvo.KVD", MeasureKind::Group, std::string()), "/p/Group/Kalvo.KVD");
}

TEST(Locations, MakeFoldersCreatesNothingForAnUnsafeName)
{
    TempFolder home;
    const UserRecord user = User("../escaped", 2, "../../../group-escaped");
    const Locations loc(home.Path(), user);
    loc.MakeFolders(PosixFiles());
    EXPECT_TRUE(PosixFiles().IsFolder(home / "Personal"));
    EXPECT_FALSE(Exists(home / "escaped"));
    EXPECT_FALSE(Exists(home / "Personal/" + std::string(kRefusedNameFolder)));
    EXPECT_FALSE(Exists(home / "Group/" + std::string(kRefusedNameFolder)));
    EXPECT_FALSE(Exists(FolderOf(home.Path().substr(0, home.Path().size() - 1)) + "group-escaped"));

    // A write below the refused name fails cleanly instead of landing anywhere.
    EXPECT_FALSE(PosixFiles().Open(loc.DataPath("Kalvo.KVD"), OpenMode::ReadWriteCreate));
}

TEST(Locations, TheGroupFolderIsTheOneItsFilesUse)
{
    TempFolder home;
    const UserRecord user = User("taro", 2, "Team ");
    const Locations loc(home.Path(), user);
    loc.MakeFolders(PosixFiles());
    EXPECT_TRUE(PosixFiles().IsFolder(FolderOf(loc.DataPath("Kalvo.KVD"))));
    EXPECT_TRUE(PosixFiles().Open(loc.DataPath("Kalvo.KVD"), OpenMode::ReadWriteCreate));
}

TEST(Locations, AnUnsafeLogonNameIsRefusedBeforeAnythingIsRegistered)
{
    RecorderWorld world("../intruder");
    EXPECT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::End);
    ASSERT_EQ(world.ui.boxes.size(), 1U);
    EXPECT_NE(world.ui.boxes[0].text.find("../intruder"), std::string::npos);
    EXPECT_FALSE(Exists(world.home / "Users.sys"));
    EXPECT_FALSE(Exists(world.home / "intruder"));
}

TEST(Locations, TheProgramFolderIsResolvedToItsOneAbsolutePath)
{
    TempFolder temp;
    const std::string base = std::filesystem::canonical(temp.Path()).string() + "/";
    std::filesystem::create_directories(temp / "real/old");
    std::filesystem::create_directory_symlink(temp / "real", temp / "link");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    ScopedEnvironment environment;
    struct Case {
        std::string home;
        std::string want;
    } cases[] = {
        {"real", base + "real/"},
        {"./real//", base + "real/"},
        {"link", base + "real/"},
        {temp / "link/", base + "real/"},
        {"link/old/../old", base + "real/old/"},
        // Not made yet: absolute at once, and the same once it exists.
        {"link/new/sub", base + "real/new/sub/"},
        {"gone/../real/new", base + "real/new/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        environment.Set("KALVORA_HOME", c.home);
        EXPECT_EQ(ResolveProgramFolder(), c.want);
        std::filesystem::create_directories(c.home);
        EXPECT_EQ(ResolveProgramFolder(), c.want);
    }
    std::filesystem::current_path(before);
}
