#include "storage/SqliteSettingsStore.h"
#include "support/FaultySettingsStore.h"
#include "support/ReadOnlyFolder.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

using namespace kalvora;
using kalvora::test::Exists;
using kalvora::test::FaultySettingsStore;
using kalvora::test::ReadBytes;
using kalvora::test::SaveSetting;
using kalvora::test::SettingKeys;
using kalvora::test::TempFolder;
using kalvora::test::WriteBytes;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = SqliteSettingsStore::Open(m_path);
        ASSERT_TRUE(opened) << opened.error().description;
        m_store = std::move(*opened);
    }

    SqliteSettingsStore& Store() { return *m_store; }

    void Save(const std::string& section, const std::string& key, const std::string& value)
    {
        SaveSetting(Store(), section, key, value);
    }

    std::optional<SettingValues> All(const std::string& section)
    {
        auto values = Store().GetAllValues(section);
        EXPECT_TRUE(values) << values.error().description;
        return values ? *values : std::nullopt;
    }

    std::vector<std::string> Keys(const std::string& section)
    {
        return SettingKeys(Store(), section);
    }

    // Every section name still holding a value.
    std::set<std::string> Sections()
    {
        std::set<std::string> names;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_exec(
            db, "SELECT DISTINCT section FROM registry",
            [](void* out, int, char** row, char**) {
                static_cast<std::set<std::string>*>(out)->insert(row[0]);
                return 0;
            },
            &names, nullptr);
        sqlite3_close(db);
        return names;
    }

    TempFolder m_folder;
    std::string m_path = m_folder / "Registry.db";
    std::unique_ptr<SqliteSettingsStore> m_store;
};

using Pairs = SettingValues;

} // namespace

TEST_F(SettingsStoreTest, NamesMatchWithoutLetterCase)
{
    Save("Personal\\Taro\\System", "Time", "1");
    EXPECT_EQ(Store().GetValue("personal\\TARO\\system", "TIME", "x").value(), "1");

    // Writing under another spelling updates the same value; the first spelling stays.
    Save("PERSONAL\\taro\\SYSTEM", "time", "2");
    EXPECT_EQ(All("Personal\\Taro\\System"), (Pairs{{"Time", "2"}}));
}

TEST_F(SettingsStoreTest, StoreOrderIsInsertionOrderAndAnUpdateKeepsItsPlace)
{
    for (const char* key : {"Version", "Path", "Time", "Completed"})
        Save("PublicSystem", key, "0");
    Save("PublicSystem", "Path", "/p/");
    EXPECT_EQ(All("PublicSystem"),
              (Pairs{{"Version", "0"}, {"Path", "/p/"}, {"Time", "0"}, {"Completed", "0"}}));

    // A key that was deleted comes back at the end.
    ASSERT_TRUE(Store().DeleteValues("PublicSystem", "Version"));
    Save("PublicSystem", "version", "210");
    EXPECT_EQ(Keys("PublicSystem"),
              (std::vector<std::string>{"Path", "Time", "Completed", "version"}));

    ASSERT_TRUE(
        Store().SaveValues("PublicSystem", {{"Completed", "True"}, {"Extra", "1"}, {"Time", "9"}}));
    EXPECT_EQ(All("PublicSystem"), (Pairs{{"Path", "/p/"},
                                          {"Time", "9"},
                                          {"Completed", "True"},
                                          {"version", "210"},
                                          {"Extra", "1"}}));
}

TEST_F(SettingsStoreTest, GetValueGivesTheDefaultForAMissingSectionOrKey)
{
    Save("Personal\\taro\\System", "Time", "");
    EXPECT_EQ(Store().GetValue("Personal\\taro\\System", "Time", "d").value(), "");
    EXPECT_EQ(Store().GetValue("Personal\\taro\\System", "MSG", "True").value(), "True");
    EXPECT_EQ(Store().GetValue("Personal\\hanako\\System", "Time", "0").value(), "0");
    EXPECT_EQ(Store().FindValue("Personal\\taro\\System", "MSG").value(), std::nullopt);
    EXPECT_EQ(Store().FindValue("Personal\\taro\\System", "time").value(), "");
}

TEST_F(SettingsStoreTest, NoSuchSectionIsNotAnEmptySection)
{
    Save("Personal\\taro\\System", "Time", "5");
    EXPECT_EQ(All("Personal\\taro\\System"), (Pairs{{"Time", "5"}}));
    // A section with subsections only exists, holding no values, as a registry key would.
    EXPECT_EQ(All("Personal\\taro"), Pairs{});
    EXPECT_EQ(All("Personal"), Pairs{});
    EXPECT_EQ(All("Personal\\ta"), std::nullopt);
    EXPECT_EQ(All("Personal\\taro\\System\\More"), std::nullopt);
    EXPECT_EQ(All("Public\\System"), std::nullopt);
}

TEST_F(SettingsStoreTest, DeletingASectionTakesItsSubsectionsAndNothingElse)
{
    const std::vector<std::string> all = {
        "Personal",
        "Personal\\taro",
        "Personal\\taro\\System",
        "Personal\\TARO\\Diaries",
        "Personal\\taro2",
        "Personal\\taro2\\System",
        "Personal\\tar",
        "Per%",
        "Per%\\System",
        "a_c\\System",
        "abc\\System",
        "x!y\\System",
        "x!!y\\System",
        "xy\\System",
        "100%\\x",
        "1000\\x",
        "Public\\System",
    };
    const struct Case {
        std::string section;
        std::set<std::string> removed;
    } cases[] = {
        {"Personal\\taro", {"Personal\\taro", "Personal\\taro\\System", "Personal\\TARO\\Diaries"}},
        {"personal\\TARO\\system", {"Personal\\taro\\System"}},
        {"Per%", {"Per%", "Per%\\System"}},
        {"a_c", {"a_c\\System"}},
        {"x!y", {"x!y\\System"}},
        {"x!!y", {"x!!y\\System"}},
        {"100%", {"100%\\x"}},
        {"Personal\\ta", {}},
        {"Nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        ASSERT_TRUE(Store().DeleteValues());
        for (const auto& section : all)
            Save(section, "K", "v");
        ASSERT_TRUE(Store().DeleteValues(c.section));
        std::set<std::string> want;
        for (const auto& section : all)
            if (!c.removed.contains(section))
                want.insert(section);
        EXPECT_EQ(Sections(), want);
    }
}

// A rename moves the section with its subsections, pairs in order, names in any script; what
// the new name held goes, and a section that only shares the name's first letters stays.
TEST_F(SettingsStoreTest, MovingASectionTakesItsSubsectionsAndReplacesTheTarget)
{
    const struct Case {
        std::string stored, from, to;
        std::set<std::string> sections; // afterwards
    } cases[] = {
        {"G", "group\\g", "Group\\H", {"Group\\H", "Group\\H\\System", "Group\\G2\\System"}},
        {"G",
         "Group\\G",
         "Group\\日本語",
         {"Group\\日本語", "Group\\日本語\\System", "Group\\G2\\System", "Group\\H\\System"}},
        {"日本語",
         "Group\\日本語",
         "Group\\H",
         {"Group\\H", "Group\\H\\System", "Group\\G2\\System"}},
        {"G", "Group\\Nothing", "Group\\H", {"Group\\G", "Group\\G\\System", "Group\\G2\\System"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        ASSERT_TRUE(Store().DeleteValues());
        Save("Group\\" + c.stored, "Manager", "taro");
        Save("Group\\" + c.stored + "\\System", "Time", "1");
        Save("Group\\" + c.stored + "\\System", "Times", "2");
        Save("Group\\G2\\System", "Time", "9");
        Save("Group\\H\\System", "Stale", "x");
        ASSERT_TRUE(Store().MoveSection(c.from, c.to));
        EXPECT_EQ(Sections(), c.sections);
        const bool moved = c.sections.contains(c.to);
        EXPECT_EQ(All(c.to + "\\System"),
                  moved ? std::optional<Pairs>(Pairs{{"Time", "1"}, {"Times", "2"}})
                        : std::nullopt);
    }
}

TEST_F(SettingsStoreTest, DeletingOneKeyOrEverything)
{
    Save("Personal\\taro\\System", "Time", "1");
    Save("Personal\\taro\\System", "MSG", "True");
    Save("Personal\\taro\\System\\Sub", "Time", "2");
    ASSERT_TRUE(Store().DeleteValues("personal\\taro\\system", "TIME"));
    EXPECT_EQ(All("Personal\\taro\\System"), (Pairs{{"MSG", "True"}}));
    EXPECT_EQ(All("Personal\\taro\\System\\Sub"), (Pairs{{"Time", "2"}}));
    EXPECT_TRUE(Store().DeleteValues("Personal\\taro\\System", "Missing"));

    auto keyOnly = Store().DeleteValues(std::nullopt, "Time");
    ASSERT_FALSE(keyOnly);
    EXPECT_EQ(keyOnly.error().code, SQLITE_MISUSE);

    ASSERT_TRUE(Store().DeleteValues());
    EXPECT_EQ(Sections(), std::set<std::string>{});
    EXPECT_EQ(All("Personal"), std::nullopt);
}

TEST_F(SettingsStoreTest, NamesAndValuesAreBoundNotSpliced)
{
    const std::string odd = "it's \"odd\"'); DROP TABLE registry; --";
    Save(odd, odd, odd);
    Save("Personal\\太郎\\System", "ActivedApplication", "メモ帳 ～ 無題");
    Save("Personal\\太郎\\System", "Empty", "");
    EXPECT_EQ(All(odd), (Pairs{{odd, odd}}));
    EXPECT_EQ(All("Personal\\太郎\\System"),
              (Pairs{{"ActivedApplication", "メモ帳 ～ 無題"}, {"Empty", ""}}));
}

TEST_F(SettingsStoreTest, ValuesSurviveReopeningAndTheFileIsPlainSqliteInWalMode)
{
    Save("PublicSystem", "Time", "42");
    m_store.reset();
    auto reopened = SqliteSettingsStore::Open(m_path, false);
    ASSERT_TRUE(reopened) << reopened.error().description;
    EXPECT_EQ((*reopened)->GetValue("PublicSystem", "Time", "0").value(), "42");

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string rows;
    sqlite3_exec(
        db, "PRAGMA journal_mode; SELECT * FROM registry",
        [](void* out, int columns, char** row, char**) {
            for (int i = 0; i < columns; ++i)
                *static_cast<std::string*>(out) += std::string(row[i]) + "|";
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(rows, "wal|PublicSystem|Time|42|");
}

TEST_F(SettingsStoreTest, AFailingWriteOfARecordLeavesTheOldRecordWhole)
{
    const Pairs oldRecord = {{"A", "1"}, {"B", "1"}, {"C", "1"}};
    ASSERT_TRUE(Store().SaveValues("Unit", oldRecord));

    // A trigger makes the second key of the next write fail, after the first has been written.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER fail BEFORE UPDATE ON registry WHEN NEW.key = 'B'"
                           " BEGIN SELECT RAISE(ABORT, 'disk on fire'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    auto saved = Store().SaveValues("Unit", {{"A", "2"}, {"B", "2"}, {"C", "2"}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, SQLITE_CONSTRAINT);
    EXPECT_NE(saved.error().description.find("[Unit] B"), std::string::npos);
    EXPECT_NE(saved.error().description.find("disk on fire"), std::string::npos);
    EXPECT_EQ(All("Unit"), oldRecord);

    // No transaction is left open: the next writes go through.
    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER fail", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(Store().SaveValues("Unit", {{"A", "3"}, {"B", "3"}, {"C", "3"}}));
    Save("Unit", "C", "4");
    EXPECT_EQ(All("Unit"), (Pairs{{"A", "3"}, {"B", "3"}, {"C", "4"}}));
}

TEST_F(SettingsStoreTest, RewritingAnUnchangedRecordTouchesNothingAndADeleteIsNeverMissed)
{
    const Pairs record = {{"A", "1"}, {"B", "1"}, {"C", "1"}};
    ASSERT_TRUE(Store().SaveValues("Unit", record));

    // A trigger that fails any update shows that an unchanged rewrite reaches nothing, while
    // a changed key still does.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER fail BEFORE UPDATE ON registry WHEN NEW.key <> 'C'"
                           " BEGIN SELECT RAISE(ABORT, 'touched'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_TRUE(Store().SaveValues("Unit", {{"A", "1"}, {"B", "1"}, {"C", "2"}}));
    EXPECT_EQ(All("Unit"), (Pairs{{"A", "1"}, {"B", "1"}, {"C", "2"}}));
    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER fail", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    // After a delete, or any single write, the same record is written whole again.
    ASSERT_TRUE(Store().DeleteValues(std::string("Unit")));
    ASSERT_TRUE(Store().SaveValues("Unit", {{"A", "1"}, {"B", "1"}, {"C", "2"}}));
    EXPECT_EQ(All("Unit"), (Pairs{{"A", "1"}, {"B", "1"}, {"C", "2"}}));
}

TEST_F(SettingsStoreTest, ARepeatedNameIsNeverSkippedByPosition)
{
    // The last of the repeated rows is what is stored; a rewrite must not trust positions.
    ASSERT_TRUE(Store().SaveValues("PublicSystem", {{"Time", "5"}, {"Time", "0"}, {"time", "7"}}));
    ASSERT_TRUE(Store().SaveValues("PublicSystem", {{"Version", "0"}, {"Time", "0"}}));
    EXPECT_EQ(Store().GetValue("PublicSystem", "Time", "").value(), "0");
    ASSERT_TRUE(Store().SaveSections({{"Unit", {{"A", "1"}}}, {"unit", {{"A", "2"}}}}));
    ASSERT_TRUE(Store().SaveSections({{"Unit", {{"A", "1"}}}}));
    EXPECT_EQ(Store().GetValue("Unit", "A", "").value(), "1");
}

TEST_F(SettingsStoreTest, ALockedDatabaseIsAnErrorAfterTheBusyTimeout)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto saved = Store().SaveValues("Unit", {{"A", "1"}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, SQLITE_BUSY);
    EXPECT_NE(saved.error().description.find("[Unit]"), std::string::npos);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_TRUE(Store().SaveValues("Unit", {{"A", "1"}}));
}

TEST(SqliteSettingsStore, AFileThatIsNotADatabaseIsRefusedAndLeftAlone)
{
    std::string random(5000, '\0');
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 7919 + 13) % 251);
    // One byte is the case SQLite itself would take for an empty database and overwrite.
    for (const std::string& bytes : {std::string("x"), std::string("not a database at all\n"),
                                     std::string(100, '\xff'), random}) {
        for (const bool create : {true, false}) {
            SCOPED_TRACE(std::to_string(bytes.size()) + (create ? " create" : " no create"));
            TempFolder folder;
            const std::string path = folder / "Registry.db";
            WriteBytes(path, bytes);
            auto opened = SqliteSettingsStore::Open(path, create);
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error().code, SQLITE_NOTADB);
            EXPECT_NE(opened.error().description.find(path), std::string::npos);
            EXPECT_NE(opened.error().description.find("file is not a database"), std::string::npos)
                << opened.error().description;
            EXPECT_EQ(ReadBytes(path), bytes);
            EXPECT_FALSE(Exists(path + "-wal"));
            EXPECT_FALSE(Exists(path + "-shm"));
        }
    }
}

TEST(SqliteSettingsStore, OpeningWithoutCreateNeverMakesTheFile)
{
    TempFolder folder;
    const std::string path = folder / "Registry.db";
    auto opened = SqliteSettingsStore::Open(path, false);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, SQLITE_CANTOPEN);
    EXPECT_NE(opened.error().description.find(path), std::string::npos);
    EXPECT_FALSE(Exists(path));

    auto noFolder = SqliteSettingsStore::Open(folder / "missing/Registry.db");
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().code, SQLITE_CANTOPEN);

    // An empty file is an empty database (a WAL database may look like that before a checkpoint).
    WriteBytes(path, "");
    auto empty = SqliteSettingsStore::Open(path, false);
    ASSERT_TRUE(empty) << empty.error().description;
    EXPECT_EQ((*empty)->GetAllValues("PublicSystem").value(), std::nullopt);
}

TEST(FaultySettingsStore, FailsAfterTheGivenNumberOfOperationsUntilHealed)
{
    TempFolder folder;
    auto inner = SqliteSettingsStore::Open(folder / "Registry.db");
    ASSERT_TRUE(inner);
    FaultySettingsStore store(**inner);
    store.FailAfter(2);
    EXPECT_TRUE(store.SaveValues("S", {{"A", "1"}, {"B", "2"}}));
    EXPECT_EQ(store.GetValue("S", "A", "").value(), "1");
    auto failed = store.SaveValue("S", "A", "3");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, SQLITE_IOERR);
    EXPECT_FALSE(store.GetAllValues("S"));
    EXPECT_FALSE(store.DeleteValues("S"));
    store.Heal();
    EXPECT_EQ(store.GetAllValues("S").value(), (Pairs{{"A", "1"}, {"B", "2"}}));
    EXPECT_EQ(store.Operations(), 6);
    EXPECT_EQ(store.Failures(), 3);
}

TEST_F(SettingsStoreTest, ACopyHoldsEveryRowInStoreOrderAndNeverOverwritesAFile)
{
    Save("Personal\\taro\\Diaries", "2026/12/02", "二");
    Save("PiyoWords", "おはよう", "a\r\nb");
    Save("Personal\\taro\\Diaries", "2026/12/01", "一");
    const std::string copyPath = m_folder / "Copy.db";
    ASSERT_TRUE(Store().SaveCopy(copyPath));
    Save("PiyoWords", "later", "not in the copy");

    auto copy = SqliteSettingsStore::Open(copyPath, false);
    ASSERT_TRUE(copy) << copy.error().description;
    auto rows = (*copy)->ReadEverything();
    ASSERT_TRUE(rows) << rows.error().description;
    const std::vector<std::pair<std::string, SettingValues>> expected{
        {"Personal\\taro\\Diaries", {{"2026/12/02", "二"}}},
        {"PiyoWords", {{"おはよう", "a\r\nb"}}},
        {"Personal\\taro\\Diaries", {{"2026/12/01", "一"}}},
    };
    EXPECT_EQ(*rows, expected);

    WriteBytes(m_folder / "Other.db", "keep");
    EXPECT_FALSE(Store().SaveCopy(m_folder / "Other.db"));
    EXPECT_EQ(ReadBytes(m_folder / "Other.db"), "keep");
}

// Whatever was stored, replacing everything leaves each wanted section with exactly its pairs
// in the wanted order, names spelt as wanted, and no other section. A large section kept as
// it was makes the store write only what differs.
TEST(SqliteSettingsStore, ReplacingEverythingLeavesExactlyTheWantedSectionsInTheirOrder)
{
    using Rows = std::vector<std::pair<std::string, SettingValues>>;
    struct Case {
        const char* what;
        Rows stored;
        Rows wanted;
        Rows expected; // when it differs from wanted
    };
    const Rows base{{"S", {{"a", "1"}, {"b", "2"}, {"c", "3"}}}, {"T", {{"x", "9"}}}};
    const std::vector<Case> cases{
        {"into an empty store", {}, base, {}},
        {"one value changed",
         base,
         {{"S", {{"a", "1"}, {"b", "二"}, {"c", "3"}}}, {"T", {{"x", "9"}}}},
         {}},
        {"keys added at the end, one gone from the middle",
         base,
         {{"S", {{"a", "1"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}}, {"T", {{"x", "9"}}}},
         {}},
        {"the order changed",
         base,
         {{"S", {{"c", "3"}, {"a", "1"}, {"b", "2"}}}, {"T", {{"x", "9"}}}},
         {}},
        {"a new key before the kept ones",
         base,
         {{"S", {{"z", "0"}, {"a", "1"}, {"b", "2"}, {"c", "3"}}}, {"T", {{"x", "9"}}}},
         {}},
        {"a key spelt in other letters",
         base,
         {{"S", {{"A", "1"}, {"b", "2"}, {"c", "3"}}}, {"T", {{"x", "9"}}}},
         {}},
        {"a section spelt in other letters",
         base,
         {{"s", {{"a", "1"}, {"b", "2"}, {"c", "3"}}}, {"T", {{"x", "9"}}}},
         {}},
        {"a section gone, its subsection kept",
         {{"P", {{"k", "v"}}}, {"P\\System", {{"Time", "1"}}}, {"Q", {{"k", "v"}}}},
         {{"P\\System", {{"Time", "2"}}}, {"Q", {{"k", "v"}}}},
         {}},
        {"a section wanted twice and a repeated key",
         base,
         {{"S", {{"a", "1"}, {"b", "2"}}}, {"T", {{"x", "9"}}}, {"S", {{"a", "一"}, {"c", "3"}}}},
         {{"S", {{"a", "一"}, {"b", "2"}, {"c", "3"}}}, {"T", {{"x", "9"}}}}},
        {"the other sections different", base, {{"U", {{"p", "1"}, {"q", "2"}}}}, {}},
    };
    SettingValues big;
    for (int i = 0; i < 40; ++i)
        big.emplace_back("k" + std::to_string(i), "v");
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        for (Rows* rows : {&c.stored, &c.wanted, &c.expected})
            if (!rows->empty() || rows != &c.expected)
                rows->emplace_back("Big", big);
        TempFolder folder;
        auto store = SqliteSettingsStore::Open(folder / "Registry.db").value();
        for (const auto& [section, values] : c.stored)
            for (const auto& [key, value] : values)
                SaveSetting(*store, section, key, value);
        std::vector<SectionValues> wanted;
        for (const auto& [section, values] : c.wanted)
            wanted.push_back({section, values});
        ASSERT_TRUE(store->ReplaceEverything(wanted));

        const Rows& expected = c.expected.empty() ? c.wanted : c.expected;
        std::map<std::string, SettingValues> bySection;
        auto all = store->ReadEverything();
        ASSERT_TRUE(all) << all.error().description;
        for (const auto& [section, values] : *all) {
            auto& pairs = bySection[section];
            pairs.insert(pairs.end(), values.begin(), values.end());
        }
        EXPECT_EQ(bySection,
                  (std::map<std::string, SettingValues>(expected.begin(), expected.end())));

        // Each key still names one row afterwards, in any letter case.
        SaveSetting(*store, "big", "K0", "w");
        auto afterwards = store->GetAllValues("Big");
        ASSERT_TRUE(afterwards && *afterwards);
        ASSERT_EQ((*afterwards)->size(), big.size());
        EXPECT_EQ((*afterwards)->front(), (std::pair<std::string, std::string>("k0", "w")));
    }
}

namespace {

// A settings table in some other program's database.
void WriteForeignDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE other(x); INSERT INTO other VALUES(1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

// Reading an empty file would show defaults, and changing it would start a fresh store over
// lost totals: both openings refuse, and neither writes a byte.
TEST(SqliteSettingsStore, AnEmptyOrForeignFileIsRefusedByTheOpeningsOfAnExistingStore)
{
    const struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        int code;
    } cases[] = {
        {"empty", [](const std::string& p) { WriteBytes(p, ""); }, kCodeNotOurStore},
        {"foreign database", WriteForeignDatabase, kCodeNotOurStore},
        {"not a database", [](const std::string& p) { WriteBytes(p, std::string(600, 'x')); },
         SQLITE_NOTADB},
    };
    const struct Opening {
        const char* name;
        Result<std::unique_ptr<SqliteSettingsStore>> (*open)(const std::string&);
    } openings[] = {{"read-only", SqliteSettingsStore::OpenReadOnly},
                    {"existing", SqliteSettingsStore::OpenExisting}};
    for (const Case& c : cases) {
        for (const Opening& opening : openings) {
            SCOPED_TRACE(std::string(c.name) + ", " + opening.name);
            TempFolder folder;
            const std::string path = folder / "Registry.db";
            c.make(path);
            const std::string before = ReadBytes(path);
            auto opened = opening.open(path);
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error().code, c.code) << opened.error().description;
            EXPECT_NE(opened.error().description.find(path), std::string::npos);
            if (c.code == kCodeNotOurStore) {
                EXPECT_NE(opened.error().description.find(
                              "設定の保存場所が空か、Kalvora のものではありません"),
                          std::string::npos);
            }
            EXPECT_EQ(ReadBytes(path), before);
            EXPECT_FALSE(Exists(path + "-wal"));
            EXPECT_FALSE(Exists(path + "-shm"));
        }
    }
}

// A backup medium or a copy taken while a recorder ran: the store is read through whatever
// the copy holds, without the right to create the log files SQLite otherwise needs.
TEST(SqliteSettingsStore, AReadOnlyOpeningReadsEveryCopyOfAStoreInAReadOnlyFolder)
{
    if (test::Unprivileged({"/bin/true"}).empty())
        GTEST_SKIP() << "no way to give up root (setpriv)";
    const struct Case {
        const char* name;
        bool copiedWhileOpen;
        bool withIndex; // the -shm file
    } cases[] = {
        {"closed", false, false},
        {"copied while open", true, true},
        {"copied while open, without -shm", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder source;
        TempFolder copy;
        auto copyFiles = [&] {
            for (const char* name : {"Registry.db", "Registry.db-wal", "Registry.db-shm"})
                if (Exists(source / name) &&
                    (c.withIndex || name != std::string("Registry.db-shm")))
                    std::filesystem::copy_file(source / name, copy / name);
        };
        {
            auto store = test::OpenStore(source / "Registry.db");
            SaveSetting(*store, "Personal\\taro\\Diaries", "2026/12/01", "一行目\r\n二行目");
            SaveSetting(*store, "Personal\\taro\\Diaries", "2026/12/02", "次の日");
            if (c.copiedWhileOpen) {
                ASSERT_TRUE(Exists(source / "Registry.db-wal"));
                copyFiles();
            }
        }
        if (!c.copiedWhileOpen)
            copyFiles();
        test::MakeReadOnly(copy.Path());
        const auto before = test::FolderSnapshot(copy.Path());
        const std::string path = copy / "Registry.db";
        EXPECT_TRUE(test::RunUnprivileged([&] {
            auto store = SqliteSettingsStore::OpenReadOnly(path);
            if (!store) {
                std::fprintf(stderr, "%s\n", store.error().description.c_str());
                return false;
            }
            auto values = (*store)->GetAllValues("Personal\\taro\\Diaries");
            const SettingValues wanted{{"2026/12/01", "一行目\r\n二行目"},
                                       {"2026/12/02", "次の日"}};
            if (!values || !*values || **values != wanted) {
                std::fprintf(stderr, "not the stored values\n");
                return false;
            }
            return !(*store)->SaveValue("Personal\\taro\\Diaries", "2026/12/03", "x");
        }));
        EXPECT_EQ(test::FolderSnapshot(copy.Path()), before);
        test::MakeWritable(copy.Path());
    }
}

// Beside a running recorder the folder is writable; the reader sees the last commit and
// changes no byte of the store, whose log the writer keeps.
TEST(SqliteSettingsStore, AReadOnlyOpeningSeesTheWritersCommitsAndCannotWrite)
{
    TempFolder folder;
    const std::string path = folder / "Registry.db";
    auto writer = test::OpenStore(path);
    SaveSetting(*writer, "PublicSystem", "Time", "5");
    auto reader = SqliteSettingsStore::OpenReadOnly(path);
    ASSERT_TRUE(reader) << reader.error().description;
    SaveSetting(*writer, "PublicSystem", "Time", "6");
    auto value = (*reader)->FindValue("PublicSystem", "Time");
    ASSERT_TRUE(value && *value);
    EXPECT_EQ(**value, "6");
    const std::string main = ReadBytes(path);
    const std::string log = ReadBytes(path + "-wal");
    EXPECT_FALSE((*reader)->SaveValue("PublicSystem", "Time", "7"));
    EXPECT_FALSE((*reader)->DeleteValues("PublicSystem"));
    EXPECT_EQ(ReadBytes(path), main);
    EXPECT_EQ(ReadBytes(path + "-wal"), log);
}
