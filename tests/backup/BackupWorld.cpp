#include "backup/BackupWorld.h"

#include "platform/FileSystem.h"
#include "storage/RegistryRecords.h"
#include "storage/UserFiles.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/StoreFixture.h"

#include <sqlite3.h>

#include <filesystem>

namespace kalvora::test {
namespace {

DayRecord Day(int year, int month, int day, int hour, int seconds)
{
    DayRecord r;
    r.Date = {year, month, day, 0, 0, 0};
    r.Hour[static_cast<std::size_t>(hour)] = static_cast<std::int16_t>(seconds);
    r.Time = seconds;
    r.Times = 1;
    return r;
}

} // namespace

BackupWorld::BackupWorld() : store(OpenStore(home / "Registry.db")), locations(home.Path()) {}

BackupServices BackupWorld::Services(FileSystem& fs)
{
    return BackupServices{fs, *store, locations, ui};
}

void BackupWorld::Populate()
{
    namespace fs = std::filesystem;
    for (const char* folder :
         {"Personal/taro", "Personal/hanako", "Group/家族", "Public", "BackUp"})
        fs::create_directories(home / folder);
    UserFiles files(PosixFiles(), locations);
    ASSERT_TRUE(files.WriteUser(User("taro")));
    ASSERT_TRUE(files.WriteUser(User("hanako", 2, "家族")));
    GroupRecord group;
    group.GroupName = "家族";
    group.Message = "ようこそ";
    ASSERT_TRUE(files.WriteGroup(group));
    const std::vector<std::string> members{"hanako"};
    ASSERT_TRUE(files.WriteEntries(members, home / "Group/家族/Entry.sys"));

    WriteBytes(home / "Personal/taro/Kalvo.KVD",
               PackDayRecords({Day(2026, 12, 1, 9, 600), Day(2026, 12, 2, 10, 1200)}));
    WriteBytes(home / "Personal/hanako/Kalvo.KVD", PackDayRecords({Day(2026, 12, 1, 20, 30)}));
    WriteBytes(home / "Group/家族/Kalvo.KVD", PackDayRecords({Day(2026, 12, 1, 20, 30)}));
    WriteBytes(home / "Personal/taro/2026／12／19.KV_", PackDayRecords({Day(2026, 12, 1, 9, 600)}));
    WriteBytes(home / "Personal/taro/2026／12／19.sy_", "[Public]\r\nTime=600\r\n");

    RegistryRecords registry(*store, locations);
    PublicSystemRecord pub;
    pub.Time = 1830;
    pub.Completed = false;
    ASSERT_TRUE(registry.WritePublicSystem(pub));
    SystemRecord taro;
    taro.Time = 1800;
    taro.Completed = false;
    taro.ActivedApplication = "端末 ― bash";
    taro.CloseMSGTime = 2.5F;
    ASSERT_TRUE(registry.WriteSystem(taro, "taro"));
    SystemRecord hanako;
    hanako.Time = 30;
    ASSERT_TRUE(registry.WriteSystem(hanako, "hanako"));
    GroupSystemRecord unit;
    unit.Time = 30;
    ASSERT_TRUE(registry.WriteUnitSystem(unit, "家族", 2));

    SaveSetting(*store, "Personal\\taro\\Diaries", "2026/12/01", kExactText);
    SaveSetting(*store, "Personal\\taro\\Diaries", "2026/12/02", "晴れ");
    SaveSetting(*store, "Personal\\taro\\TimeMSG", "12:00", "お昼です。\r\n休憩しましょう。");
    SaveSetting(*store, "Personal\\taro\\TimeSound", "12:00", "Beep 3");
    SaveSetting(*store, "PiyoWords", "こんにちは", "やあ");
    SaveSetting(*store, "PiyoWords", "emoji", "😀");
}

std::map<std::string, std::string> BackupWorld::Files() const
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(home.Path())) {
        const std::string relative = fs::relative(entry.path(), home.Path()).string();
        if (!entry.is_regular_file() || relative.starts_with("Registry.db") ||
            relative.starts_with("BackUp/") || relative.starts_with("RestoreUndo/"))
            continue;
        files[relative] = ReadBytes(entry.path().string());
    }
    return files;
}

std::map<std::string, std::vector<std::pair<std::string, std::string>>> BackupWorld::Rows() const
{
    sqlite3* db = nullptr;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> rows;
    if (sqlite3_open_v2((home / "Registry.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT section, key, value FROM registry ORDER BY rowid", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto text = [&](int i) {
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        };
        rows[text(0)].emplace_back(text(1), text(2));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

void BackupWorld::Wipe()
{
    namespace fs = std::filesystem;
    for (const char* item : {"Personal/taro/Kalvo.KVD", "Personal/hanako", "Public", "Group",
                             "Users.sys", "Group.sys"})
        fs::remove_all(home / item);
    ASSERT_TRUE(store->DeleteValues());
    // What comes after the backup is gone again after the restore.
    fs::create_directories(home / "Personal/jiro");
    WriteBytes(home / "Personal/jiro/Kalvo.KVD", PackDayRecords({Day(2026, 12, 20, 1, 5)}));
    SaveSetting(*store, "Personal\\jiro\\System", "Time", "5");
}

} // namespace kalvora::test
