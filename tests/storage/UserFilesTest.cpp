#include "storage/UserFiles.h"

#include "base/PasswordDigest.h"
#include "storage/Locations.h"
#include "storage/UserRecordCodec.h"
#include "support/FaultyFileSystem.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kalvora;
using namespace kalvora::test;

namespace {

const std::string kYamada = "山田";
const std::string kSystem = "ｼｽﾃﾑ";

class UserFilesTest : public UserFilesFixture {
protected:
    std::string Users() const { return home / "Users.sys"; }
    std::string Groups() const { return home / "Group.sys"; }

    // Puts a fixture from tests/data into the program folder under its usual name.
    std::string Install(const std::string& fixture, const std::string& as)
    {
        return CopyDataFile(fixture, home / as);
    }
};

UserRecord Yamada()
{
    UserRecord u;
    u.Name = kYamada;
    u.AccessMode = 2;
    u.GroupName = kSystem;
    u.UsePassWord = true;
    u.PassWord = 12345678;
    u.CheckSysEdit = true;
    u.CheckSetup = true;
    u.CheckGraph = true;
    u.CheckTimer = true;
    return u;
}

UserRecord Taro()
{
    UserRecord u;
    u.Name = "Taro";
    u.PassWord = -2000000001;
    return u;
}

GroupRecord Team()
{
    GroupRecord g;
    g.GroupName = "Team";
    g.HasManager = true;
    g.Manager = kYamada;
    g.UseEntryPassWord = true;
    g.EntryPassWord = 24681357;
    g.AutoDelete = true;
    g.Message = "Say \"hi\", team,\r\nまた明日。";
    return g;
}

// A clear password is written as its digest: what a file holds after writing the record.
UserRecord Stored(UserRecord u)
{
    if (IsClearPassword(u.PassWord))
        u.PassWord = DigestPassword(u.PassWord, PasswordKind::User);
    return u;
}

GroupRecord Stored(GroupRecord g)
{
    if (IsClearPassword(g.EntryPassWord))
        g.EntryPassWord = DigestPassword(g.EntryPassWord, PasswordKind::Group);
    return g;
}

// The bytes of a fixture made with clear passwords, as our writer stores them.
std::string StoredBytes(std::string bytes, std::size_t recordSize, std::size_t offset,
                        PasswordKind kind)
{
    for (std::size_t at = 0; at + recordSize <= bytes.size(); at += recordSize) {
        const std::int32_t value = Int32At(bytes, at + offset);
        if (!IsClearPassword(value))
            continue;
        const auto digest = static_cast<std::uint32_t>(DigestPassword(value, kind));
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + offset + i] = static_cast<char>((digest >> (8 * i)) & 0xFF);
    }
    return bytes;
}

std::string StoredUsers(const std::string& bytes)
{
    return StoredBytes(bytes, kUserRecordLength, kUserPassWordAt, PasswordKind::User);
}

std::string StoredGroups(const std::string& bytes)
{
    return StoredBytes(bytes, kGroupRecordLength, kGroupEntryPassWordAt, PasswordKind::Group);
}

} // namespace

TEST_F(UserFilesTest, CountsWholeRecordsOnly)
{
    struct Case {
        std::size_t bytes;
        std::int32_t users;
        std::int32_t groups;
    };
    const Case cases[] = {{0, 0, 0},   {150, 0, 0},  {151, 1, 0},  {300, 1, 0},
                          {302, 2, 0}, {1300, 8, 2}, {1949, 12, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        WriteBytes(Users(), std::string(c.bytes, '\0'));
        WriteBytes(Groups(), std::string(c.bytes, '\0'));
        EXPECT_EQ(files.CountUsers().value(), c.users);
        EXPECT_EQ(files.CountGroups().value(), c.groups);
    }
    EXPECT_EQ(files.CountUsers(home / "absent.sys").value(), 0);
    EXPECT_FALSE(Exists(home / "absent.sys"));
}

TEST_F(UserFilesTest, ReadsEveryFieldOfTheOriginalLayout)
{
    Install("users_two.sys", "Users.sys");
    const std::string bytes = ReadBytes(Users());
    // 山田 is stored as the slots 0x8E52 0x9363 and 30 zero slots.
    EXPECT_EQ(bytes.substr(0, 4), "\x52\x8E\x63\x93");
    EXPECT_EQ(bytes.substr(4, 60), std::string(60, '\0'));

    EXPECT_EQ(files.ReadUser(1).value(), Yamada());
    EXPECT_EQ(files.ReadUser(2).value(), Taro());
    EXPECT_EQ(files.ReadUser().value(), Taro()) << "without a number: the last record";
    EXPECT_EQ(files.ReadUser(3).value(), UserRecord{}) << "past the end: a record of zeros";
    const auto zero = files.ReadUser(0);
    ASSERT_FALSE(zero.has_value());
    EXPECT_EQ(zero.error().code, EINVAL);
}

TEST_F(UserFilesTest, AnyNonZeroFlagReadsAsTrue)
{
    std::string bytes = ReadBytes(DataFile("users_two.sys")).substr(kUserRecordLength);
    bytes[129] = '\x01'; // UsePassWord
    bytes[147] = '\x00';
    bytes[148] = '\x80'; // CheckDiary
    WriteBytes(Users(), bytes);
    const UserRecord u = files.ReadUser(1).value();
    EXPECT_TRUE(u.UsePassWord);
    EXPECT_TRUE(u.CheckDiary);
    EXPECT_FALSE(u.CheckTimer);
}

TEST_F(UserFilesTest, AppendsRecordsInTheOriginalLayout)
{
    ASSERT_TRUE(files.WriteUser(Yamada()).has_value());
    ASSERT_TRUE(files.WriteUser(Taro()).has_value());
    EXPECT_EQ(ReadBytes(Users()), StoredUsers(ReadBytes(DataFile("users_two.sys"))));

    ASSERT_TRUE(files.WriteUser(Yamada(), 2).has_value());
    EXPECT_EQ(files.CountUsers().value(), 2);
    EXPECT_EQ(files.ReadUser(2).value(), Stored(Yamada()));
}

TEST_F(UserFilesTest, AppendingToAFileWithAPartialRecordOverwritesThePart)
{
    Install("users_partial.sys", "Users.sys");
    EXPECT_EQ(files.ReadUser().value(), Yamada());
    EXPECT_EQ(files.ReadUser(2).value(), UserRecord{});
    ASSERT_TRUE(files.WriteUser(Taro()).has_value());
    EXPECT_EQ(ReadBytes(Users()), ReadBytes(DataFile("users_two.sys")));
}

TEST_F(UserFilesTest, FullLengthNamesHaveNoTerminatorAndReadBackWhole)
{
    Install("users_fullname.sys", "Users.sys");
    UserRecord full;
    full.Name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    full.AccessMode = 1;
    for (int i = 0; i < 32; ++i)
        full.GroupName += "山";
    full.UsePassWord = true;
    EXPECT_EQ(files.ReadUser(1).value(), full);

    const std::string path = home / "copy.sys";
    ASSERT_TRUE(files.WriteUser(full, std::nullopt, path).has_value());
    EXPECT_EQ(ReadBytes(path), StoredUsers(ReadBytes(DataFile("users_fullname.sys"))));
}

TEST_F(UserFilesTest, TextsThatDoNotFitAreRefusedBeforeTheFileIsTouched)
{
    Install("users_two.sys", "Users.sys");
    Install("groups_message.sys", "Group.sys");
    Install("entries_64.sys", "Entry.sys");
    const std::string users = ReadBytes(Users());
    const std::string groups = ReadBytes(Groups());
    const std::string entries = ReadBytes(home / "Entry.sys");

    UserRecord longName = Taro();
    longName.Name = std::string(33, 'a');
    UserRecord emoji = Taro();
    emoji.Name = "Taro😀";
    UserRecord longGroup = Taro();
    longGroup.GroupName = std::string(33, 'g');
    GroupRecord longMessage = Team();
    longMessage.Message = TeamMessage() + "!";
    GroupRecord badManager = Team();
    badManager.Manager = "😀";
    std::vector<std::string> names(10, "Taro");
    names[9] = std::string(33, 'n');

    struct Case {
        const char* what;
        std::function<Status()> write;
        int code;
    };
    const Case cases[] = {
        {"33-character name", [&] { return files.WriteUser(longName); }, kCodeTooLong},
        {"unencodable name", [&] { return files.WriteUser(emoji, 1); }, kCodeUnencodable},
        {"save of unencodable name", [&] { return files.SaveUser(emoji); }, kCodeUnencodable},
        {"33-character group name", [&] { return files.SaveUser(longGroup); }, kCodeTooLong},
        {"257-character message", [&] { return files.WriteGroup(longMessage); }, kCodeTooLong},
        {"unencodable manager", [&] { return files.SaveGroup(badManager); }, kCodeUnencodable},
        {"last of ten entries", [&] { return files.WriteEntries(names, home / "Entry.sys"); },
         kCodeTooLong},
        {"new file", [&] { return files.WriteUser(longName, std::nullopt, home / "new.sys"); },
         kCodeTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Status result = c.write();
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().code, c.code);
    }
    EXPECT_EQ(ReadBytes(Users()), users);
    EXPECT_EQ(ReadBytes(Groups()), groups);
    EXPECT_EQ(ReadBytes(home / "Entry.sys"), entries);
    EXPECT_FALSE(Exists(home / "new.sys"));
}

TEST_F(UserFilesTest, FindUserTrimsBothNamesButFindGroupComparesExactly)
{
    Install("users_two.sys", "Users.sys");
    Install("groups_message.sys", "Group.sys");
    EXPECT_EQ(files.FindUser(" Taro ").value(), 2);
    EXPECT_EQ(files.FindUser(kYamada).value(), 1);
    EXPECT_EQ(files.FindUser("taro").value(), 0);
    EXPECT_EQ(files.FindUser("").value(), 0);
    EXPECT_EQ(files.FindGroup("Team").value(), 1);
    EXPECT_EQ(files.FindGroup("開発").value(), 2);
    EXPECT_EQ(files.FindGroup(" Team ").value(), 0);
    EXPECT_EQ(files.FindGroup("team").value(), 0);

    UserRecord padded;
    padded.Name = "  Jiro ";
    ASSERT_TRUE(files.WriteUser(padded).has_value());
    EXPECT_EQ(files.FindUser("Jiro").value(), 3) << "the stored name is trimmed too";

    EXPECT_EQ(files.FindUser("Taro", home / "none.sys").value(), 0);
    EXPECT_FALSE(Exists(home / "none.sys"));
}

TEST_F(UserFilesTest, ABrokenNameStopsTheWalkThatReachesIt)
{
    // Record 2 holds 'X', 0x82, 0xA0: two halves of "ぁ" in separate slots.
    Install("users_badcode.sys", "Users.sys");
    EXPECT_EQ(files.FindUser("Hanako").value(), 1);
    const auto missing = files.FindUser("Nobody");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, kCodeUnencodable);
    EXPECT_NE(missing.error().description.find("レコード 2 の Name"), std::string::npos)
        << missing.error().description;
    EXPECT_FALSE(files.ReadUser(2).has_value());
    EXPECT_FALSE(files.ReadUser().has_value());
    EXPECT_FALSE(files.SaveUser(Taro()).has_value());
    EXPECT_EQ(ReadBytes(Users()), ReadBytes(DataFile("users_badcode.sys")));
}

TEST_F(UserFilesTest, GetUserOfAnUnknownNameIsTheBlankNewUserAndWritesNothing)
{
    EXPECT_EQ(files.GetUser("Nobody").value(), UserRecord{});
    EXPECT_FALSE(Exists(Users()));

    Install("users_two.sys", "Users.sys");
    const UserRecord unknown = files.GetUser("Nobody").value();
    EXPECT_EQ(unknown.Name, "");
    EXPECT_EQ(unknown.AccessMode, 0);
    EXPECT_EQ(ReadBytes(Users()), ReadBytes(DataFile("users_two.sys")));
    EXPECT_EQ(files.GetUser(" Taro").value(), Taro());
}

TEST_F(UserFilesTest, SaveUserOverwritesTheNamedRecordOrAppends)
{
    Install("users_two.sys", "Users.sys");
    UserRecord taro = Taro();
    taro.AccessMode = 1;
    taro.CheckDiary = true;
    ASSERT_TRUE(files.SaveUser(taro).has_value());
    UserRecord hanako;
    hanako.Name = "Hanako";
    ASSERT_TRUE(files.SaveUser(hanako).has_value());

    EXPECT_EQ(files.CountUsers().value(), 3);
    EXPECT_EQ(files.ReadUser(1).value(), Yamada());
    EXPECT_EQ(files.ReadUser(2).value(), taro);
    EXPECT_EQ(files.ReadUser(3).value(), Stored(hanako));
}

TEST_F(UserFilesTest, GroupsKeepTheirLayoutAndOrder)
{
    GroupRecord team = Team();
    team.Message = TeamMessage();
    GroupRecord dev;
    dev.GroupName = "開発";

    // Copying records one by one without numbers, as a group removal does.
    const std::string copy = home / "Copy.sys";
    ASSERT_TRUE(files.WriteGroup(team, std::nullopt, copy).has_value());
    ASSERT_TRUE(files.WriteGroup(dev, std::nullopt, copy).has_value());
    EXPECT_EQ(ReadBytes(copy), StoredGroups(ReadBytes(DataFile("groups_message.sys"))));
    GroupRecord third;
    third.GroupName = "Third";
    third.AutoDelete = true;
    ASSERT_TRUE(files.WriteGroup(third, std::nullopt, copy).has_value());

    EXPECT_EQ(files.CountGroups(copy).value(), 3);
    EXPECT_EQ(files.ReadGroup(1, copy).value(), Stored(team));
    EXPECT_EQ(files.ReadGroup(2, copy).value(), Stored(dev));
    EXPECT_EQ(files.ReadGroup(std::nullopt, copy).value(), Stored(third));
    EXPECT_EQ(files.GetGroup("開発", copy).value(), Stored(dev));
}

TEST_F(UserFilesTest, GetGroupOfAnUnknownNameIsAllZeroAndSaveGroupAppends)
{
    Install("groups_message.sys", "Group.sys");
    const GroupRecord none = files.GetGroup("Nobody").value();
    EXPECT_EQ(none, GroupRecord{});
    EXPECT_FALSE(none.AutoDelete) << "unlike the new-user default";
    EXPECT_EQ(files.CountGroups().value(), 2);

    GroupRecord team = files.GetGroup("Team").value();
    team.Message = "短い";
    ASSERT_TRUE(files.SaveGroup(team).has_value());
    GroupRecord padded;
    padded.GroupName = " Team ";
    ASSERT_TRUE(files.SaveGroup(padded).has_value());
    EXPECT_EQ(files.CountGroups().value(), 3);
    EXPECT_EQ(files.ReadGroup(1).value(), Stored(team));
    EXPECT_EQ(files.ReadGroup(3).value(), Stored(padded));
}

TEST_F(UserFilesTest, ReadingTheMemberListOfANewGroupCreatesAnEmptyFile)
{
    currentUser.AccessMode = 2;
    currentUser.GroupName = "Team ";
    locations.Follow(currentUser);
    ASSERT_TRUE(PosixFiles().MakeFolder(home / "Group").has_value());
    ASSERT_TRUE(PosixFiles().MakeFolder(home / "Group/Team").has_value());

    const EntryList names = files.ReadEntries().value();
    EXPECT_EQ(names, EntryList{});
    EXPECT_EQ(UserFiles::CountEntries(names), 0);
    ASSERT_TRUE(Exists(home / "Group/Team/Entry.sys"));
    EXPECT_EQ(ReadBytes(home / "Group/Team/Entry.sys"), "");

    const auto noFolder = files.ReadEntries(home / "Group/Gone/Entry.sys");
    ASSERT_FALSE(noFolder.has_value());
    EXPECT_EQ(noFolder.error().code, ENOENT);
}

TEST_F(UserFilesTest, ReadsMemberSlotsAndCountsTheTakenOnes)
{
    const EntryList names = files.ReadEntries(DataFile("entries_64.sys")).value();
    EXPECT_EQ(names[0], kYamada);
    EXPECT_EQ(names[1], "Taro");
    EXPECT_EQ(names[20], "   ");
    EXPECT_EQ(names[63], kSystem);
    EXPECT_EQ(UserFiles::CountEntries(names), 3) << "a blank slot is free";

    // Two whole records and a partial third: the rest are free slots.
    const EntryList shortList = files.ReadEntries(DataFile("entries_short.sys")).value();
    EXPECT_EQ(shortList[0], "Taro");
    EXPECT_EQ(shortList[2], "");
    EXPECT_EQ(UserFiles::CountEntries(shortList), 1);
}

TEST_F(UserFilesTest, WritingTenEntriesLeavesTheOtherRecordsAlone)
{
    const std::string path = Install("entries_64.sys", "Entry.sys");
    const std::string before = ReadBytes(path);
    std::vector<std::string> names(10);
    names[0] = "Hanako";
    names[9] = "末尾";
    ASSERT_TRUE(files.WriteEntries(names, path).has_value());

    const std::string after = ReadBytes(path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(10 * kEntryRecordLength), before.substr(10 * kEntryRecordLength));
    const EntryList read = files.ReadEntries(path).value();
    EXPECT_EQ(read[0], "Hanako");
    EXPECT_EQ(read[1], "") << "record 2 was rewritten";
    EXPECT_EQ(read[9], "末尾");
    EXPECT_EQ(read[63], kSystem);

    EntryList full = read;
    full[63] = "";
    ASSERT_TRUE(files.WriteEntries(full, path).has_value());
    EXPECT_EQ(files.ReadEntries(path).value(), full);
}

TEST_F(UserFilesTest, WalksReadTheFileOnce)
{
    FaultyFileSystem counting;
    UserFiles counted(counting, locations);
    Install("users_two.sys", "Users.sys");
    Install("groups_message.sys", "Group.sys");
    const std::string entries = Install("entries_64.sys", "Entry.sys");

    const std::function<void()> walks[] = {
        [&] { EXPECT_EQ(counted.FindUser("Nobody").value(), 0); },
        [&] { EXPECT_EQ(counted.GetUser("Taro").value(), Taro()); },
        [&] { EXPECT_EQ(counted.FindGroup("開発").value(), 2); },
        [&] { EXPECT_EQ(counted.GetGroup("開発").value().GroupName, "開発"); },
        [&] { EXPECT_EQ(counted.ReadEntries(entries).value()[63], kSystem); },
        [&] { EXPECT_TRUE(counted.SaveUser(Taro()).has_value()); },
    };
    for (const auto& walk : walks) {
        const int opens = counting.Opens();
        const int operations = counting.Operations();
        walk();
        EXPECT_EQ(counting.Opens() - opens, 1);
        EXPECT_LE(counting.Operations() - operations, 4);
    }
}

TEST_F(UserFilesTest, EveryFailingStepIsReported)
{
    FaultyFileSystem faulty;
    UserFiles failing(faulty, locations);
    const std::string users = Users();
    const std::string entries = home / "Entry.sys";
    std::vector<std::string> names(10, "Taro");

    struct Case {
        const char* what;
        std::function<bool()> run; // true on success
    };
    const Case cases[] = {
        {"CountUsers", [&] { return failing.CountUsers().has_value(); }},
        {"ReadUser", [&] { return failing.ReadUser().has_value(); }},
        {"ReadUser(5)", [&] { return failing.ReadUser(5).has_value(); }},
        {"WriteUser", [&] { return failing.WriteUser(Taro()).has_value(); }},
        {"FindUser", [&] { return failing.FindUser("Taro").has_value(); }},
        {"GetUser", [&] { return failing.GetUser("Taro").has_value(); }},
        {"SaveUser", [&] { return failing.SaveUser(Taro()).has_value(); }},
        {"CountGroups", [&] { return failing.CountGroups().has_value(); }},
        {"ReadGroup", [&] { return failing.ReadGroup(1).has_value(); }},
        {"WriteGroup", [&] { return failing.WriteGroup(Team()).has_value(); }},
        {"SaveGroup", [&] { return failing.SaveGroup(Team()).has_value(); }},
        {"GetGroup", [&] { return failing.GetGroup("Team").has_value(); }},
        {"ReadEntries", [&] { return failing.ReadEntries(entries).has_value(); }},
        {"WriteEntries", [&] { return failing.WriteEntries(names, entries).has_value(); }},
    };
    for (const Case& c : cases) {
        for (int budget = 0;; ++budget) {
            SCOPED_TRACE(std::string(c.what) + " failing after " + std::to_string(budget));
            ASSERT_LT(budget, 10) << "never succeeded";
            Install("users_two.sys", "Users.sys");
            Install("groups_message.sys", "Group.sys");
            Install("entries_64.sys", "Entry.sys");
            faulty.Heal();
            faulty.FailAfter(budget, ENOSPC);
            const int before = faulty.Operations();
            const bool ok = c.run();
            faulty.Heal();
            // Success means no operation failed; a failed one must never look like success.
            if (faulty.Operations() - before <= budget) {
                EXPECT_TRUE(ok);
                break;
            }
            EXPECT_FALSE(ok);
        }
    }
}

TEST_F(UserFilesTest, ErrorsNameTheFile)
{
    FaultyFileSystem faulty;
    UserFiles failing(faulty, locations);
    Install("users_two.sys", "Users.sys");
    faulty.FailPaths("Users.sys", EACCES);
    const auto read = failing.ReadUser(1);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().code, EACCES);
    EXPECT_NE(read.error().description.find(Users()), std::string::npos);
}

TEST_F(UserFilesTest, ReadingAReadOnlyFileDoesNotNeedWriteAccess)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    const std::string path = Install("users_two.sys", "Users.sys");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(files.ReadUser(1).value(), Yamada());
    EXPECT_FALSE(files.WriteUser(Taro()).has_value());
}
