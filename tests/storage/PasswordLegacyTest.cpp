#include "base/PasswordDigest.h"
#include "platform/FileSystem.h"
#include "storage/Locations.h"
#include "storage/UserFiles.h"
#include "storage/UserRecordCodec.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace kalvora;
using namespace kalvora::test;

namespace {

// users_legacy.sys: 花子 with the clear password 12345678, Jiro with the new-user 0.
// users_legacy_groups.sys: Team with the clear entry password 24681357.
class PasswordLegacyTest : public UserFilesFixture {
protected:
    PasswordLegacyTest()
    {
        CopyDataFile("users_legacy.sys", home / "Users.sys");
        CopyDataFile("users_legacy_groups.sys", home / "Group.sys");
    }
};

TEST_F(PasswordLegacyTest, AClearUserPasswordIsAcceptedAndDigestedOnTheNextSave)
{
    const std::string before = ReadBytes(home / "Users.sys");
    const UserRecord legacy = files.GetUser("花子").value();
    EXPECT_EQ(legacy.PassWord, 12345678);
    EXPECT_TRUE(PasswordMatches(legacy.PassWord, 12345678, PasswordKind::User));

    ASSERT_TRUE(files.SaveUser(legacy).has_value());
    const std::string after = ReadBytes(home / "Users.sys");
    ASSERT_EQ(after.size(), before.size());
    // Only the four bytes of the password changed; the other record is not touched.
    EXPECT_EQ(after.substr(0, kUserPassWordAt), before.substr(0, kUserPassWordAt));
    EXPECT_EQ(after.substr(kUserPassWordAt + 4), before.substr(kUserPassWordAt + 4));
    EXPECT_EQ(Int32At(after, kUserRecordLength + kUserPassWordAt), 0);

    UserRecord saved = files.ReadUser(1).value();
    EXPECT_LE(saved.PassWord, -2);
    EXPECT_TRUE(PasswordMatches(saved.PassWord, 12345678, PasswordKind::User));
    EXPECT_FALSE(PasswordMatches(saved.PassWord, 12345679, PasswordKind::User));
    const std::int32_t digest = saved.PassWord;
    saved.PassWord = legacy.PassWord;
    EXPECT_EQ(saved, legacy);

    // A digest is written as it is, so saving again changes nothing.
    ASSERT_TRUE(files.WriteUser(files.ReadUser(1).value(), 1).has_value());
    EXPECT_EQ(files.ReadUser(1).value().PassWord, digest);
    EXPECT_EQ(ReadBytes(home / "Users.sys"), after);
}

TEST_F(PasswordLegacyTest, AClearGroupEntryPasswordIsDigestedAsAGroupPassword)
{
    const GroupRecord legacy = files.GetGroup("Team").value();
    EXPECT_EQ(legacy.EntryPassWord, 24681357);
    ASSERT_TRUE(files.SaveGroup(legacy).has_value());

    const std::string after = ReadBytes(home / "Group.sys");
    const std::int32_t stored = Int32At(after, kGroupEntryPassWordAt);
    EXPECT_LE(stored, -2);
    EXPECT_TRUE(PasswordMatches(stored, 24681357, PasswordKind::Group));
    EXPECT_FALSE(PasswordMatches(stored, 24681357, PasswordKind::User));
    GroupRecord saved = files.ReadGroup(1).value();
    EXPECT_EQ(saved.EntryPassWord, stored);
    saved.EntryPassWord = legacy.EntryPassWord;
    EXPECT_EQ(saved, legacy);
}

TEST_F(PasswordLegacyTest, OnlyClearNumbersAreReplacedWhenWritten)
{
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t value;
        bool digested;
    };
    const Case cases[] = {{0, true},         {99999999, true}, {kPasswordCancelled, false},
                          {-2, false},       {kMin, false},    {-2000000001, false},
                          {100000000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        UserRecord user;
        user.Name = "Jiro";
        user.PassWord = c.value;
        ASSERT_TRUE(files.WriteUser(user, 2).has_value());
        GroupRecord group;
        group.GroupName = "Team";
        group.EntryPassWord = c.value;
        ASSERT_TRUE(files.WriteGroup(group, 1).has_value());

        const std::int32_t storedUser = files.ReadUser(2).value().PassWord;
        const std::int32_t storedGroup = files.ReadGroup(1).value().EntryPassWord;
        if (c.digested) {
            EXPECT_EQ(storedUser, DigestPassword(c.value, PasswordKind::User));
            EXPECT_EQ(storedGroup, DigestPassword(c.value, PasswordKind::Group));
        } else {
            EXPECT_EQ(storedUser, c.value);
            EXPECT_EQ(storedGroup, c.value);
        }
    }
}

} // namespace
