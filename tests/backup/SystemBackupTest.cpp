#include "backup/BackupWorld.h"
#include "backup/PairList.h"
#include "backup/SystemRestore.h"
#include "backup/UndoRestore.h"
#include "platform/FileSystem.h"
#include "storage/UserRecordCodec.h"
#include "support/FaultyFileSystem.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace kalvora::test {
namespace {

const ClockMark kDay19{2026, 12, 19, 8, 0, 0};
const ClockMark kDay20{2026, 12, 20, 9, 0, 0};
const std::string kInfo19 = "2026／12／19.Info";
const std::string kInfo20 = "2026／12／20.Info";

// The rows a restore may change: it marks every record completed, and the program folder
// becomes the one it restores into.
auto Comparable(std::map<std::string, std::vector<std::pair<std::string, std::string>>> rows)
{
    for (auto& [section, pairs] : rows)
        std::erase_if(pairs, [&](const auto& p) {
            return p.first == "Completed" || (section == "PublicSystem" && p.first == "Path");
        });
    return rows;
}

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class SystemBackupTest : public BackupWorld {};

TEST_F(SystemBackupTest, WritesTheDesignsSetAndCompanionsForWhatTheListsCannotCarry)
{
    Populate();
    auto s = Services(PosixFiles());
    ASSERT_TRUE(SystemBackup(s, kDay20, "taro"));
    const std::set<std::string> expected{
        "PublicSystem.ini", "Users.sys", "Group.sys",   "taro.PL",         "hanako.PL",
        "System.ini",       "taro.DRY",  "taro.DRY.u8", "taro.MSG",        "taro.MSG.u8",
        "taro.SND",         "家族.GP",   "家族.GPE",    "GroupSystem.ini", "PiyoWords.sys",
        "PiyoWords.sys.u8", kInfo20};
    EXPECT_EQ(Names(home / "BackUp"), expected);
    EXPECT_FALSE(Exists(home / "BackUp.new"));
    EXPECT_EQ(ReadBytes(home / "BackUp/taro.PL"), ReadBytes(home / "Personal/taro/Kalvo.KVD"));
    EXPECT_EQ(ReadBytes(home / "BackUp/家族.GPE"), ReadBytes(home / "Group/家族/Entry.sys"));
    // The Windows list holds only what it can carry; the companion holds every pair.
    EXPECT_EQ(ReadBytes(home / "BackUp/taro.DRY"), "2026/12/02\r\n" + Cp932("晴れ") + "\r\n\r\n");
    auto exact = DecodeExactPairs(ReadBytes(home / "BackUp/taro.DRY.u8"));
    ASSERT_TRUE(exact);
    const SettingValues diary{{"2026/12/01", kExactText}, {"2026/12/02", "晴れ"}};
    EXPECT_EQ(*exact, diary);
    EXPECT_EQ(ReadBytes(home / "BackUp/" + kInfo20),
              "\r\n" + Cp932(std::string(kInfoSentence)) + "\r\n");
    EXPECT_EQ(BackupDate(PosixFiles(), home.Path()), "2026／12／20");
    EXPECT_EQ(BackupInfoText(BackupDate(PosixFiles(), home.Path())),
              "システムは2026／12／20にバックアップされています。");
}

TEST_F(SystemBackupTest, RoundTripGivesBackEveryFileAndSetting)
{
    Populate();
    // Taken in another folder: restored here, it is no move.
    SaveSetting(*store, "PublicSystem", "Path", "/media/old/Kalvora/");
    const auto files = Files();
    const auto rows = Rows();
    auto s = Services(PosixFiles());
    ASSERT_TRUE(SystemBackup(s, kDay20, "taro"));
    Wipe();
    ASSERT_TRUE(SystemRestore(s));

    EXPECT_EQ(Files(), files);
    EXPECT_EQ(Comparable(Rows()), Comparable(rows));
    EXPECT_EQ(Rows().at("PublicSystem").size(), rows.at("PublicSystem").size());
    EXPECT_EQ(store->GetValue("PublicSystem", "Path", "").value_or(""), home.Path());
    // What the restore replaced can be had back.
    EXPECT_TRUE(Exists(home / "RestoreUndo/Personal/jiro/Kalvo.KVD"));
    EXPECT_TRUE(Exists(home / "RestoreUndo/Registry.db"));
    EXPECT_FALSE(Exists(home / "Restore.new"));
}

TEST_F(SystemBackupTest, AFullDiskLeavesThePreviousSet)
{
    Populate();
    auto s = Services(PosixFiles());
    ASSERT_TRUE(SystemBackup(s, kDay19, "taro"));
    const std::set<std::string> before = Names(home / "BackUp");
    const std::string oldPl = ReadBytes(home / "BackUp/taro.PL");

    WriteBytes(home / "Personal/taro/Kalvo.KVD", PackDayRecords({}));
    FaultyFileSystem full;
    full.FailPaths("hanako.PL", ENOSPC);
    auto failing = Services(full);
    auto done = SystemBackup(failing, kDay20, "taro");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().code, ENOSPC);
    EXPECT_EQ(Names(home / "BackUp"), before);
    EXPECT_EQ(ReadBytes(home / "BackUp/taro.PL"), oldPl);
    EXPECT_FALSE(Exists(home / "BackUp.new"));
    EXPECT_EQ(BackupDate(PosixFiles(), home.Path()), "2026／12／19");
}

TEST_F(SystemBackupTest, ABackupKilledWhileSwappingIsMendedBeforeTheNext)
{
    Populate();
    auto s = Services(PosixFiles());
    ASSERT_TRUE(SystemBackup(s, kDay19, "taro"));
    std::filesystem::rename(home / "BackUp", home / "BackUp.old");
    EXPECT_EQ(BackupDate(PosixFiles(), home.Path()), std::nullopt);
    RecoverBackupSwap(PosixFiles(), home.Path());
    EXPECT_EQ(BackupDate(PosixFiles(), home.Path()), "2026／12／19");
}

TEST_F(SystemBackupTest, AStaleMoveRecordGoesAsideWithTheTreeItDescribes)
{
    Populate();
    auto s = Services(PosixFiles());
    ASSERT_TRUE(SystemBackup(s, kDay20, "taro"));
    const std::string stale = "Kalvora move 1\nof a tree the restore replaces\n";
    WriteBytes(home / "Move.pending", stale);
    ASSERT_TRUE(SystemRestore(s));
    EXPECT_FALSE(Exists(home / "Move.pending"));
    EXPECT_EQ(ReadBytes(home / "RestoreUndo/Move.pending"), stale);
}

TEST_F(SystemBackupTest, RestoreRefusesAMissingOrBrokenSetAndChangesNothing)
{
    struct Case {
        const char* what;
        std::function<void(BackupWorld&)> spoil;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"empty BackUp",
         [](BackupWorld& w) {
             std::filesystem::remove_all(w.home / "BackUp");
             std::filesystem::create_directories(w.home / "BackUp");
         },
         "バックアップされていません"},
        {"torn record file",
         [](BackupWorld& w) { WriteBytes(w.home / "BackUp/taro.PL", std::string(77, '\0')); },
         "taro.PL"},
        {"torn member list",
         [](BackupWorld& w) { WriteBytes(w.home / "BackUp/家族.GPE", std::string(65, '\0')); },
         "家族.GPE"},
        {"torn Users.sys",
         [](BackupWorld& w) { WriteBytes(w.home / "BackUp/Users.sys", std::string(150, '\0')); },
         "Users.sys"},
        {"undecodable list",
         [](BackupWorld& w) { WriteBytes(w.home / "BackUp/taro.DRY.u8", "a\\q\nb\n\n"); },
         "taro.DRY.u8"},
        {"a name leaving the folder",
         [](BackupWorld& w) {
             WriteBytes(w.home / "BackUp/Users.sys", EncodeUser(User("../../x")).value());
         },
         "../../x"},
        // Read with their defaults, these would reset totals or drop records without a word.
        {"System.ini missing",
         [](BackupWorld& w) { std::filesystem::remove(w.home / "BackUp/System.ini"); },
         "System.ini がありません"},
        {"System.ini garbage",
         [](BackupWorld& w) {
             WriteBytes(w.home / "BackUp/System.ini", std::string("\x81\x00\xff garbage\r\n", 14));
         },
         "System.ini にユーザー「taro」"},
        {"System.ini without a user",
         [](BackupWorld& w) {
             WriteBytes(w.home / "BackUp/System.ini", "[hanako]\r\nTime=30\r\n");
         },
         "System.ini にユーザー「taro」"},
        {"GroupSystem.ini without the group",
         [](BackupWorld& w) {
             WriteBytes(w.home / "BackUp/GroupSystem.ini", "[Public]\r\nTime=0\r\n");
         },
         "GroupSystem.ini にグループ「家族」"},
        {"records missing",
         [](BackupWorld& w) { std::filesystem::remove(w.home / "BackUp/taro.PL"); },
         "taro.PL がありません"},
        {"records empty", [](BackupWorld& w) { WriteBytes(w.home / "BackUp/taro.PL", ""); },
         "taro.PL が空です"},
        {"records a folder",
         [](BackupWorld& w) {
             std::filesystem::remove(w.home / "BackUp/taro.PL");
             std::filesystem::create_directories(w.home / "BackUp/taro.PL/x");
         },
         "taro.PL はファイルではなくフォルダです"},
        {"a group named Public",
         [](BackupWorld& w) {
             GroupRecord g;
             g.GroupName = "Public";
             WriteBytes(w.home / "BackUp/Group.sys", EncodeGroup(g).value());
         },
         "Public"},
    };
    Populate();
    auto s = Services(PosixFiles());
    ASSERT_TRUE(SystemBackup(s, kDay20, "taro"));
    const auto files = Files();
    const auto rows = Rows();
    const std::string backup = (home / "BackUp");
    TempFolder saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::copy(backup, saved / "BackUp", std::filesystem::copy_options::recursive);
        c.spoil(*this);
        auto done = SystemRestore(s);
        ASSERT_FALSE(done);
        EXPECT_NE(done.error().description.find(c.reason), std::string::npos)
            << done.error().description;
        EXPECT_EQ(Files(), files);
        EXPECT_EQ(Rows(), rows);
        EXPECT_FALSE(Exists(home / "RestoreUndo"));
        EXPECT_FALSE(Exists(home.Path() + "../x"));
        std::filesystem::remove_all(backup);
        std::filesystem::rename(saved / "BackUp", backup);
    }
}

TEST_F(SystemBackupTest, BackupRefusesAPlantedNameAndWritesNothingOutside)
{
    Populate();
    WriteBytes(home / "Users.sys", EncodeUser(User("../../x")).value());
    auto s = Services(PosixFiles());
    auto done = SystemBackup(s, kDay20, "taro");
    ASSERT_FALSE(done);
    EXPECT_FALSE(Exists(home.Path() + "../x.PL"));
    EXPECT_FALSE(Exists(home.Path() + "../../x.PL"));
    EXPECT_FALSE(Exists(home / "BackUp.new"));
    EXPECT_EQ(BackupDate(PosixFiles(), home.Path()), std::nullopt);
}

TEST_F(SystemBackupTest, RestoresASetMadeByTheWindowsProgram)
{
    // As the original wrote it: code page 932, CR LF, no companions, an info file.
    const std::string b = home / "BackUp/";
    std::filesystem::create_directories(b);
    WriteBytes(b + "Users.sys", EncodeUser(User("花子", 2, "家族")).value());
    GroupRecord g;
    g.GroupName = "家族";
    WriteBytes(b + "Group.sys", EncodeGroup(g).value());
    WriteBytes(b + "PublicSystem.ini", "[Public]\r\nTime=120\r\nCompleted=0\r\n");
    WriteBytes(b + "System.ini", Cp932("[花子]\r\nTime=120\r\nAccessMode=2\r\nGroupName=家族\r\n"));
    WriteBytes(b + "GroupSystem.ini", Cp932("[家族]\r\nTime=120\r\n"));
    WriteBytes(b + "花子.PL", std::string(78, '\0'));
    WriteBytes(b + "家族.GP", std::string(78, '\0'));
    WriteBytes(b + "家族.GPE", EncodeEntry("花子").value());
    WriteBytes(b + "花子.DRY", Cp932("2026/11/03\r\n文化の日\r\n2026/11/04\r\n\r\n\r\n"));
    WriteBytes(b + "PiyoWords.sys", Cp932("おはよう\r\nおはようございます\r\n\r\n"));
    WriteBytes(b + kInfo19, "\r\n" + Cp932(std::string(kInfoSentence)) + "\r\n");

    auto s = Services(PosixFiles());
    ASSERT_TRUE(SystemRestore(s));
    EXPECT_EQ(ReadBytes(home / "Personal/花子/Kalvo.KVD"), std::string(78, '\0'));
    EXPECT_EQ(ReadBytes(home / "Group/家族/Entry.sys"), EncodeEntry("花子").value());
    auto rows = Rows();
    const std::vector<std::pair<std::string, std::string>> diary{{"2026/11/03", "文化の日"},
                                                                 {"2026/11/04", ""}};
    EXPECT_EQ(rows.at("Personal\\花子\\Diaries"), diary);
    EXPECT_EQ(rows.at("PiyoWords").front().second, "おはようございます");
    EXPECT_EQ(store->GetValue("Personal\\花子\\System", "Time", "").value(), "120");
    EXPECT_EQ(store->GetValue("Group\\家族\\System", "Time", "").value(), "120");
    EXPECT_EQ(store->GetValue("PublicSystem", "Completed", "").value(), "True");
}

struct Scene : BackupWorld {
    void TestBody() override {}
};

// A restore stopped after any number of file operations (the rest fail, as after a kill, and
// nothing is undone) leaves the old state, or one that the next run completes to the new. The
// way back stays exact: after a stop before the swap the undo still returns the state before
// the restore that completed earlier, after one past it the state the cut-off restore replaced.
TEST(SystemRestoreKill, EveryStopLeavesTheOldStateOrCompletesToTheNewAndKeepsTheWayBack)
{
    bool completed = false;
    for (int n = 0; !completed; ++n) {
        SCOPED_TRACE(n);
        Scene w;
        w.Populate();
        auto s = w.Services(PosixFiles());
        ASSERT_TRUE(SystemBackup(s, kDay20, "taro"));
        const auto newFiles = w.Files();
        const auto newRows = Comparable(w.Rows());
        w.Wipe();
        const auto firstFiles = w.Files();
        const auto firstRows = w.Rows();
        ASSERT_TRUE(SystemRestore(s));
        WriteBytes(w.home / "Move.pending", "Kalvora move 1\nafter the first restore\n");
        SaveSetting(*w.store, "Personal\\taro\\Diaries", "2026/12/21", "復元の後");
        const auto oldFiles = w.Files();
        const auto oldRows = w.Rows();

        FaultyFileSystem killed;
        killed.FailAfter(n);
        auto k = w.Services(killed);
        completed = SystemRestore(k).has_value();
        ASSERT_TRUE(FinishInterruptedRestore(s));
        const auto files = w.Files();
        const bool old = files == oldFiles;
        if (old) {
            EXPECT_FALSE(completed);
            EXPECT_EQ(w.Rows(), oldRows);
        } else {
            EXPECT_EQ(files, newFiles);
            EXPECT_EQ(Comparable(w.Rows()), newRows);
        }
        EXPECT_FALSE(Exists(w.home / "Restore.new"));
        EXPECT_FALSE(Exists(w.home / "RestoreUndo.new"));
        auto undone = UndoRestore(s);
        ASSERT_TRUE(undone) << undone.error().description;
        EXPECT_EQ(*undone, RestoreRun::Done);
        EXPECT_EQ(w.Files(), old ? firstFiles : oldFiles);
        EXPECT_EQ(w.Rows(), old ? firstRows : oldRows);
        ASSERT_LT(n, 1000) << "the restore never got through";
    }
}

} // namespace
} // namespace kalvora::test
