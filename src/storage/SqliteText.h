#pragma once

// What the settings store's source files share: binding and reading texts, and the test
// whether a write names every row once.

#include "base/AsciiText.h"
#include "storage/SettingsStore.h"

#include <sqlite3.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace kalvora::sqlite_text {

// Long enough for kalvoctl's short writes, short enough not to stall the one-second tick.
inline constexpr int kBusyTimeoutMs = 1000;

// SQLite takes some short foreign files (one byte) for an empty database and writes over
// them, so a file with bytes but without the database header is refused before SQLite opens it.
// An empty file is fine: a WAL database that was never checkpointed has an empty main file.
inline bool LooksLikeForeignFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false; // missing or unreadable: SQLite creates it or reports why it cannot
    char header[16] = {};
    in.read(header, sizeof header);
    const std::streamsize got = in.gcount();
    if (got == 0)
        return false;
    return got < static_cast<std::streamsize>(sizeof header) ||
           std::memcmp(header, "SQLite format 3", sizeof header) != 0;
}

inline std::string NotOurStoreText(const std::string& path)
{
    return "設定の保存場所が空か、Kalvora のものではありません: " + path;
}

// The one index of the settings table: each key of a section names one row.
inline constexpr const char* kIndexSql =
    "CREATE UNIQUE INDEX IF NOT EXISTS registry_section_key ON registry(section, key);";
inline constexpr const char* kDropIndexSql = "DROP INDEX registry_section_key";

inline std::string SectionKeyText(const std::string& section, const std::string& key)
{
    return "[" + section + "] " + key;
}

// Binds a text by pointer, without a copy: the string must live until the statement has been
// stepped (Use drops the bindings when it ends).
inline int BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return SQLITE_TOOBIG;
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_STATIC);
}

// One statement used once, finalized on every path.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_rc(sqlite3_prepare_v2(db, sql, -1, &m_s, nullptr))
    {
    }
    ~Statement() { sqlite3_finalize(m_s); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int Prepared() const { return m_rc; }
    sqlite3_stmt* Get() const { return m_s; }
    // Binds the texts to ?1, ?2, ... by pointer, steps once and resets: SQLITE_DONE for a
    // write that went through.
    template <typename... Texts> int Run(const Texts&... texts)
    {
        int rc = SQLITE_OK;
        int index = 0;
        ((rc = rc == SQLITE_OK ? BindText(m_s, ++index, texts) : rc), ...);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(m_s);
        sqlite3_reset(m_s);
        return rc;
    }

private:
    sqlite3_stmt* m_s = nullptr;
    int m_rc;
};

inline std::string ColumnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    if (text == nullptr || bytes <= 0)
        return {};
    return std::string(text, static_cast<std::size_t>(bytes));
}

// A write whose every key, and every section, names one row only: then the value at a
// position is what that row holds afterwards. Names are folded as NOCASE folds them; a set
// keeps a section of tens of thousands of keys from being compared pairwise.
inline bool OneRowPerName(const std::vector<SectionValues>& sections)
{
    std::unordered_set<std::string> seenSections;
    std::unordered_set<std::string> seenKeys;
    for (const SectionValues& part : sections) {
        if (!seenSections.insert(AsciiLowered(part.section)).second)
            return false;
        seenKeys.clear();
        seenKeys.reserve(part.values.size());
        for (const auto& [key, value] : part.values)
            if (!seenKeys.insert(AsciiLowered(key)).second)
                return false;
    }
    return true;
}

// One use of a prepared statement: reset and unbound at the end, so no read stays open
// between calls and no binding points at a string that is gone.
class Use {
public:
    explicit Use(sqlite3_stmt* statement) : m_statement(statement) {}
    ~Use()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    // Binds the texts to ?1, ?2, ...; SQLITE_OK or the first failure.
    template <typename... Texts> int Bind(const Texts&... texts)
    {
        int index = 0;
        int rc = SQLITE_OK;
        ((rc = rc == SQLITE_OK ? BindText(m_statement, ++index, texts) : rc), ...);
        return rc;
    }
    int Step() { return sqlite3_step(m_statement); }
    sqlite3_stmt* Get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement;
};

} // namespace kalvora::sqlite_text
