#pragma once

#include "storage/SettingsStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kalvora {

struct SettingsReplacement;

// An existing file that is empty or not a settings store of ours.
inline constexpr int kCodeNotOurStore = 5201;

// The settings store in an SQLite database (Registry.db of the program folder): one table
// registry(section, key, value), names compared with NOCASE, store order = rowid. WAL with
// synchronous=NORMAL keeps the last commit through a crash without a sync per tick.
class SqliteSettingsStore final : public SettingsStore {
public:
    // Opens the database, creating the file when `create` is set (never otherwise). A file
    // that is not an SQLite database is an error with SQLITE_NOTADB and is left untouched.
    static Result<std::unique_ptr<SqliteSettingsStore>> Open(const std::string& path,
                                                             bool create = true);
    // Opens an existing store for reading only: no schema, no journal mode, no file is created
    // or changed, and a read-only folder will do. A file that is empty or holds no settings
    // table is kCodeNotOurStore, since reading it would only show defaults.
    static Result<std::unique_ptr<SqliteSettingsStore>> OpenReadOnly(const std::string& path);
    // Opens an existing store for changing, refusing (kCodeNotOurStore) a file that is
    // empty or holds no settings table rather than starting a fresh store in it.
    static Result<std::unique_ptr<SqliteSettingsStore>> OpenExisting(const std::string& path);
    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    Status SaveValue(const std::string& section, const std::string& key,
                     const std::string& value) override;
    Result<std::string> GetValue(const std::string& section, const std::string& key,
                                 const std::string& defaultText) override;
    Status DeleteValues(std::optional<std::string> section = {},
                        std::optional<std::string> key = {}) override;
    Result<std::optional<SettingValues>> GetAllValues(const std::string& section) override;
    Status SaveValues(const std::string& section, const SettingValues& values) override;
    Status SaveSections(const std::vector<SectionValues>& sections) override;
    Status ReadConsistently(const std::function<Status()>& reads) override;
    Status MoveSection(const std::string& from, const std::string& to) override;
    Status ReplaceEverything(const std::vector<SectionValues>& sections) override;
    Status SaveCopy(const std::string& path) override;

    // The stored text, or nullopt when the key is absent (GetValue cannot tell the two apart).
    Result<std::optional<std::string>> FindValue(const std::string& section,
                                                 const std::string& key);

    // Every row, in store order, as consecutive parts of one section each.
    Result<std::vector<std::pair<std::string, SettingValues>>> ReadEverything();

    // The number of rows, without reading them.
    Result<std::uint64_t> CountRows();

private:
    enum Query : int {
        kUpsert,
        kSelectValue,
        kSelectSection,
        kSelectSubsection,
        kDeleteKey,
        kDeleteSection,
        kDeleteAll,
        kBegin,
        kBeginRead,
        kCommit,
        kRollback,
        kQueryCount,
    };

    explicit SqliteSettingsStore(sqlite3* db) : m_db(db) {}
    // Whether the connection sees the settings table; the schema read sets up the WAL.
    Result<bool> HoldsRegistry();
    // The journal mode, the schema and the statements of a connection that writes.
    Status MakeWritable(const std::string& what);
    Status Prepare();
    Status Upsert(const std::string& section, const std::string& key, const std::string& value);
    Error StoreError(int rc, const std::string& what) const;
    Result<std::optional<SettingsReplacement>>
    PlanReplacement(const std::vector<SectionValues>& sections);
    Status ApplyReplacement(const SettingsReplacement& plan);
    Result<bool> WriteAnew(const std::vector<SectionValues>& sections);
    // The same sections with the same keys, in the same order, as the last write.
    bool SameLayout(const std::vector<SectionValues>& sections) const;

    sqlite3* m_db = nullptr;
    // A private copy opened instead of the store, removed with the connection.
    std::string m_scratch;
    sqlite3_stmt* m_statements[kQueryCount] = {};
    // The sections of the last multi-key write, as written: the tick rewrites the same records
    // every second, and only the few keys that changed need to reach the database. Any other
    // write or delete forgets them.
    std::vector<std::pair<std::string, SettingValues>> m_lastWrite;
};

} // namespace kalvora
