#include "core/Locations.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace kalvora;
using kalvora::test::TempFolder;

namespace {

UserRecord User(std::string name, std::uint8_t mode, std::string group = {})
{
    UserRecord u;
    u.Name = std::move(name);
    u.AccessMode = mode;
    u.GroupName = std::move(group);
    return u;
}

} // namespace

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
        {loc.DataPath("Kalvo.KVD", MeasureKind::Group, std::string("Team ")), "/p/Group/Team/Kalvo.KVD"},
        {loc.DataPath("Kalvo.KVD", MeasureKind::Personal), "/p/Personal/taro/Kalvo.KVD"},
        {loc.DataPath("*.KV_", MeasureKind::Personal), "/p/Personal/taro/*.KV_"},
        {loc.DataPath("Kalvo.KVD", MeasureKind::Public), "/p/Public/Kalvo.KVD"},
        {loc.DataPath("Users.sys", MeasureKind::ProgramFolder), "/p/Users.sys"},
        {loc.DataPath("Public.PC", MeasureKind::BackUp), "/p/BackUp/Public.PC"},
        {loc.DataPath("x", static_cast<MeasureKind>(7)), "/p/Personal/taro/x"},
        {loc.SectionPath("System"), "Group\\Team\\System"},
        {loc.SectionPath("System", MeasureKind::Group, std::string("Team ")), "Group\\Team \\System"},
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
    UserRecord user = User("taro", 2, "Team");
    const Locations loc(home.Path(), user);
    EXPECT_TRUE(loc.MakeFolders(PosixFiles()));
    for (const char* folder : {"Public", "Personal", "Group", "BackUp", "Personal/taro", "Group/Team"})
        EXPECT_TRUE(PosixFiles().IsFolder(home / folder)) << folder;
    EXPECT_FALSE(loc.MakeFolders(PosixFiles()));

    user = User("hanako", 1, "Other"); // a public member gets no group folder
    EXPECT_TRUE(loc.MakeFolders(PosixFiles()));
    EXPECT_FALSE(PosixFiles().IsFolder(home / "Group/Other"));
}
