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

// The settings store in an SQLite database (Registry.db of the program folder): one table
// registry(section, key, value), names compared with NOCASE, store order = rowid. WAL with
// synchronous=NORMAL keeps the last commit through a crash without a sync per tick.
class SqliteSettingsStore final : public SettingsStore {
public:
    // Opens the database, creating the file when `create` is set (never otherwise). A file
    // that is not an SQLite database is an error with SQLITE_NOTADB and is left untouched.
    static Result<std::unique_ptr<SqliteSettingsStore>> Open(const std::string& path,
                                                             bool create = true);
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

    // The number of rows of the store at `path`, opened read-only: a file that is empty or
    // not ours stays as it is.
    static Result<std::uint64_t> CountRows(const std::string& path);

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
    sqlite3_stmt* m_statements[kQueryCount] = {};
    // The sections of the last multi-key write, as written: the tick rewrites the same records
    // every second, and only the few keys that changed need to reach the database. Any other
    // write or delete forgets them.
    std::vector<std::pair<std::string, SettingValues>> m_lastWrite;
};

} // namespace kalvora
