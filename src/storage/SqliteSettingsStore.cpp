#include "storage/SqliteSettingsStore.h"

#include "storage/SqliteText.h"

#include <algorithm>

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <unordered_set>

namespace kalvora {

using sqlite_text::BindText;
using sqlite_text::ColumnText;
using sqlite_text::kBusyTimeoutMs;
using sqlite_text::kIndexSql;
using sqlite_text::LooksLikeForeignFile;
using sqlite_text::NotOurStoreText;
using sqlite_text::OneRowPerName;
using sqlite_text::SectionKeyText;
using sqlite_text::Statement;
using sqlite_text::Use;

namespace {

// The tick commits one page a second. Appending it to a growing log costs the file system a new
// block each time, overwriting a log that has wrapped round does not; a log of 100 pages wraps
// after a checkpoint every 100 seconds instead of every 1000 (and stays at 400 KiB).
constexpr int kCheckpointPages = 100;

// "\" separates section levels, so the LIKE escape has to be another character. The queries
// below spell it out as ESCAPE '!'.
constexpr char kLikeEscape = '!';

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS registry("
                                " section TEXT NOT NULL COLLATE NOCASE,"
                                " key TEXT NOT NULL COLLATE NOCASE,"
                                " value TEXT NOT NULL);";

// The LIKE pattern of every subsection of `section`: the name taken literally, then "\".
std::string SubsectionPattern(const std::string& section)
{
    std::string pattern;
    pattern.reserve(section.size() + 4);
    for (const char c : section) {
        if (c == '%' || c == '_' || c == kLikeEscape)
            pattern += kLikeEscape;
        pattern += c;
    }
    pattern += "\\%";
    return pattern;
}

} // namespace

Result<std::unique_ptr<SqliteSettingsStore>> SqliteSettingsStore::Open(const std::string& path,
                                                                       bool create)
{
    const std::string what = "設定ストア " + path + " を開けません";
    if (LooksLikeForeignFile(path))
        return Fail(SQLITE_NOTADB, what + ": " + sqlite3_errstr(SQLITE_NOTADB));

    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // The store owns the handle from here, also when opening failed.
    std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(db));
    if (rc != SQLITE_OK)
        return std::unexpected(store->StoreError(rc, what));
    if (auto ready = store->MakeWritable(what); !ready)
        return std::unexpected(std::move(ready.error()));
    return store;
}

Result<std::unique_ptr<SqliteSettingsStore>>
SqliteSettingsStore::OpenExisting(const std::string& path)
{
    const std::string what = "設定ストア " + path + " を開けません";
    if (LooksLikeForeignFile(path))
        return Fail(SQLITE_NOTADB, what + ": " + sqlite3_errstr(SQLITE_NOTADB));
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(db));
    if (rc != SQLITE_OK)
        return std::unexpected(store->StoreError(rc, what));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Asked before anything is written: the journal mode alone would turn an empty file into
    // a database.
    auto holds = store->HoldsRegistry();
    if (!holds)
        return std::unexpected(store->StoreError(holds.error().code, what));
    if (!*holds)
        return Fail(kCodeNotOurStore, NotOurStoreText(path));
    if (auto ready = store->MakeWritable(what); !ready)
        return std::unexpected(std::move(ready.error()));
    return store;
}

Status SqliteSettingsStore::MakeWritable(const std::string& what)
{
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    sqlite3_wal_autocheckpoint(m_db, kCheckpointPages);
    for (const char* sql :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", kSchema, kIndexSql}) {
        if (const int r = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); r != SQLITE_OK)
            return std::unexpected(StoreError(r, what));
    }
    if (auto prepared = Prepare(); !prepared)
        return std::unexpected(
            Error{prepared.error().code, what + ": " + prepared.error().description});
    return {};
}

Result<bool> SqliteSettingsStore::HoldsRegistry()
{
    Statement probe(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'registry'");
    if (probe.Prepared() != SQLITE_OK)
        return Fail(probe.Prepared(), "");
    const int rc = sqlite3_step(probe.Get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    return Fail(rc, "");
}

SqliteSettingsStore::~SqliteSettingsStore()
{
    for (sqlite3_stmt* statement : m_statements)
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
    if (!m_scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_scratch, ec);
    }
}

Status SqliteSettingsStore::Prepare()
{
    static constexpr const char* kSql[kQueryCount] = {
        // kUpsert: an existing key keeps its row, and so its place in store order.
        "INSERT INTO registry(section, key, value) VALUES(?1, ?2, ?3)"
        " ON CONFLICT(section, key) DO UPDATE SET value = excluded.value",
        "SELECT value FROM registry WHERE section = ?1 AND key = ?2",
        "SELECT key, value FROM registry WHERE section = ?1 ORDER BY rowid",
        "SELECT 1 FROM registry WHERE section LIKE ?1 ESCAPE '!' LIMIT 1",
        "DELETE FROM registry WHERE section = ?1 AND key = ?2",
        "DELETE FROM registry WHERE section = ?1 OR section LIKE ?2 ESCAPE '!'",
        "DELETE FROM registry",
        "BEGIN IMMEDIATE",
        "BEGIN DEFERRED",
        "COMMIT",
        "ROLLBACK",
    };
    for (int i = 0; i < kQueryCount; ++i) {
        const int rc = sqlite3_prepare_v3(m_db, kSql[i], -1, SQLITE_PREPARE_PERSISTENT,
                                          &m_statements[i], nullptr);
        if (rc != SQLITE_OK)
            return std::unexpected(StoreError(rc, "SQL を準備できません"));
    }
    return {};
}

Error SqliteSettingsStore::StoreError(int rc, const std::string& what) const
{
    // The connection's message belongs to the failure only when it carries the same code.
    const char* message =
        m_db != nullptr && sqlite3_errcode(m_db) == rc ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    return Error{rc, what + ": " + message};
}

Status SqliteSettingsStore::Upsert(const std::string& section, const std::string& key,
                                   const std::string& value)
{
    Use use(m_statements[kUpsert]);
    int rc = use.Bind(section, key, value);
    if (rc == SQLITE_OK)
        rc = use.Step();
    if (rc != SQLITE_DONE)
        return std::unexpected(
            StoreError(rc, "設定を書き込めません " + SectionKeyText(section, key)));
    return {};
}

Status SqliteSettingsStore::SaveValue(const std::string& section, const std::string& key,
                                      const std::string& value)
{
    m_lastWrite.clear();
    return Upsert(section, key, value);
}

Status SqliteSettingsStore::SaveValues(const std::string& section, const SettingValues& values)
{
    return SaveSections({SectionValues{section, values}});
}

Status SqliteSettingsStore::SaveSections(const std::vector<SectionValues>& sections)
{
    // A key whose value equals the previous write of the same section, same keys in the same
    // order, is stored already — unless a name repeats, where a later row overwrites an
    // earlier one and positions no longer say what is stored. The tick repeats one layout
    // every second: then the last write answers that question already.
    const bool sameLayout = SameLayout(sections);
    const bool positional = sameLayout || OneRowPerName(sections);
    if (!positional)
        m_lastWrite.clear();
    struct Change {
        std::size_t part;
        std::size_t index;
    };
    std::vector<Change> changed;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const SectionValues& part = sections[s];
        const auto last =
            sameLayout ? m_lastWrite.begin() + static_cast<std::ptrdiff_t>(s)
                       : std::find_if(m_lastWrite.begin(), m_lastWrite.end(),
                                      [&](const auto& w) { return w.first == part.section; });
        for (std::size_t i = 0; i < part.values.size(); ++i) {
            const bool same = last != m_lastWrite.end() && i < last->second.size() &&
                              last->second[i] == part.values[i];
            if (!same)
                changed.push_back({s, i});
        }
    }
    if (changed.empty())
        return {};
    const std::string& first = sections[changed.front().part].section;
    auto run = [this](Query query) {
        Use use(m_statements[query]);
        return use.Step();
    };
    auto rollBack = [&] {
        // Some failures (a full disk, I/O) have rolled the transaction back already.
        if (sqlite3_get_autocommit(m_db) == 0)
            run(kRollback);
    };
    auto fail = [&](Error error) {
        rollBack();
        m_lastWrite.clear();
        return std::unexpected(std::move(error));
    };

    if (const int rc = run(kBegin); rc != SQLITE_DONE)
        return fail(StoreError(rc, "設定を書き込めません [" + first + "]"));
    for (const Change& change : changed) {
        const SectionValues& part = sections[change.part];
        const auto& [key, value] = part.values[change.index];
        if (auto saved = Upsert(part.section, key, value); !saved)
            return fail(saved.error());
    }
    if (const int rc = run(kCommit); rc != SQLITE_DONE)
        return fail(StoreError(rc, "設定を書き込めません [" + first + "]"));

    if (sameLayout) {
        for (const Change& change : changed)
            m_lastWrite[change.part].second[change.index].second =
                sections[change.part].values[change.index].second;
        return {};
    }
    std::vector<std::pair<std::string, SettingValues>> written;
    if (positional) {
        written.reserve(sections.size());
        for (const SectionValues& part : sections)
            written.emplace_back(part.section, part.values);
    }
    m_lastWrite = std::move(written);
    return {};
}

Status SqliteSettingsStore::ReadConsistently(const std::function<Status()>& reads)
{
    auto run = [this](Query query) {
        Use use(m_statements[query]);
        return use.Step();
    };
    if (const int rc = run(kBeginRead); rc != SQLITE_DONE)
        return std::unexpected(StoreError(rc, "設定を読めません"));
    Status result = reads();
    // A read-only transaction has nothing to keep; ending it releases the snapshot.
    if (const int rc = run(kCommit); rc != SQLITE_DONE) {
        if (sqlite3_get_autocommit(m_db) == 0)
            run(kRollback);
        if (result)
            return std::unexpected(StoreError(rc, "設定を読めません"));
    }
    return result;
}

Status SqliteSettingsStore::SaveCopy(const std::string& path)
{
    // A page-by-page copy in one step, so it is one moment of the store; VACUUM INTO would
    // rebuild every row and the index, several times slower for millions of rows. The copy
    // is made fresh: an existing file is never written over.
    const std::string what = "設定を複製できません " + path;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || ec)
        return Fail(SQLITE_CANTOPEN, what + ": " + (ec ? ec.message() : "既にあります"));
    sqlite3* copy = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &copy,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", m_db, "main");
        if (backup == nullptr) {
            rc = sqlite3_errcode(copy);
        } else {
            rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = finished;
        }
    }
    const std::string message = copy != nullptr && rc != SQLITE_OK && sqlite3_errcode(copy) == rc
                                    ? sqlite3_errmsg(copy)
                                    : sqlite3_errstr(rc);
    const int closed = sqlite3_close(copy);
    if (rc == SQLITE_OK && closed != SQLITE_OK)
        return std::unexpected(Error{closed, what + ": " + sqlite3_errstr(closed)});
    if (rc != SQLITE_OK)
        return std::unexpected(Error{rc, what + ": " + message});
    return {};
}

Result<std::vector<std::pair<std::string, SettingValues>>> SqliteSettingsStore::ReadEverything()
{
    // Rows of one section that follow each other form one part, so writing the parts back in
    // order gives every row its place in store order again.
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "SELECT section, key, value FROM registry ORDER BY rowid", -1,
                                &statement, nullptr);
    std::vector<std::pair<std::string, SettingValues>> sections;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
        if (rc != SQLITE_ROW)
            break;
        std::string section = ColumnText(statement, 0);
        if (sections.empty() || sections.back().first != section)
            sections.emplace_back(std::move(section), SettingValues{});
        sections.back().second.emplace_back(ColumnText(statement, 1), ColumnText(statement, 2));
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        return std::unexpected(StoreError(rc, "設定を読めません"));
    return sections;
}

Result<std::uint64_t> SqliteSettingsStore::CountRows()
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "SELECT count(*) FROM registry", -1, &statement, nullptr);
    std::uint64_t rows = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            rows = static_cast<std::uint64_t>(sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW)
        return std::unexpected(StoreError(rc, "設定を数えられません"));
    return rows;
}

bool SqliteSettingsStore::SameLayout(const std::vector<SectionValues>& sections) const
{
    if (sections.size() != m_lastWrite.size())
        return false;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const auto& [section, values] = m_lastWrite[s];
        if (section != sections[s].section || values.size() != sections[s].values.size())
            return false;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i].first != sections[s].values[i].first)
                return false;
    }
    return true;
}

Result<std::optional<std::string>> SqliteSettingsStore::FindValue(const std::string& section,
                                                                  const std::string& key)
{
    Use use(m_statements[kSelectValue]);
    int rc = use.Bind(section, key);
    if (rc == SQLITE_OK)
        rc = use.Step();
    if (rc == SQLITE_ROW)
        return ColumnText(use.Get(), 0);
    if (rc == SQLITE_DONE)
        return std::nullopt;
    return std::unexpected(StoreError(rc, "設定を読めません " + SectionKeyText(section, key)));
}

Result<std::string> SqliteSettingsStore::GetValue(const std::string& section,
                                                  const std::string& key,
                                                  const std::string& defaultText)
{
    auto found = FindValue(section, key);
    if (!found)
        return std::unexpected(std::move(found.error()));
    return found->value_or(defaultText);
}

Result<std::optional<SettingValues>> SqliteSettingsStore::GetAllValues(const std::string& section)
{
    const std::string what = "設定を読めません [" + section + "]";
    SettingValues values;
    {
        Use use(m_statements[kSelectSection]);
        int rc = use.Bind(section);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = use.Step();
            if (rc == SQLITE_ROW)
                values.emplace_back(ColumnText(use.Get(), 0), ColumnText(use.Get(), 1));
        }
        if (rc != SQLITE_DONE)
            return std::unexpected(StoreError(rc, what));
    }
    if (!values.empty())
        return values;

    // No values of its own: the section still exists when it has subsections.
    const std::string pattern = SubsectionPattern(section);
    Use use(m_statements[kSelectSubsection]);
    int rc = use.Bind(pattern);
    if (rc == SQLITE_OK)
        rc = use.Step();
    if (rc == SQLITE_ROW)
        return SettingValues{};
    if (rc == SQLITE_DONE)
        return std::nullopt;
    return std::unexpected(StoreError(rc, what));
}

Status SqliteSettingsStore::DeleteValues(std::optional<std::string> section,
                                         std::optional<std::string> key)
{
    if (key && !section)
        return Fail(SQLITE_MISUSE, "セクションを指定せずにキーは削除できません: " + *key);
    const std::string what = !section ? std::string("設定を削除できません")
                             : key ? "設定を削除できません " + SectionKeyText(*section, *key)
                                   : "設定を削除できません [" + *section + "]";
    int rc = SQLITE_OK;
    if (section && key) {
        Use use(m_statements[kDeleteKey]);
        rc = use.Bind(*section, *key);
        if (rc == SQLITE_OK)
            rc = use.Step();
    } else if (section) {
        const std::string pattern = SubsectionPattern(*section);
        Use use(m_statements[kDeleteSection]);
        rc = use.Bind(*section, pattern);
        if (rc == SQLITE_OK)
            rc = use.Step();
    } else {
        Use use(m_statements[kDeleteAll]);
        rc = use.Step();
    }
    m_lastWrite.clear(); // whatever happened, what is stored is no longer known
    if (rc != SQLITE_DONE)
        return std::unexpected(StoreError(rc, what));
    return {};
}

Status SqliteSettingsStore::MoveSection(const std::string& from, const std::string& to)
{
    m_lastWrite.clear();
    const std::string what = "設定を移せません [" + from + "] → [" + to + "]";
    auto run = [this](Query query) {
        Use use(m_statements[query]);
        return use.Step();
    };
    auto fail = [&](int rc) -> Status {
        Error error = StoreError(rc, what);
        if (sqlite3_get_autocommit(m_db) == 0)
            run(kRollback);
        return std::unexpected(std::move(error));
    };
    if (const int rc = run(kBegin); rc != SQLITE_DONE)
        return fail(rc);
    {
        Use use(m_statements[kDeleteSection]);
        const std::string pattern = SubsectionPattern(to);
        int rc = use.Bind(to, pattern);
        if (rc == SQLITE_OK)
            rc = use.Step();
        if (rc != SQLITE_DONE)
            return fail(rc);
    }
    // length() and substr() count characters, so a name in any script keeps its tail.
    Statement move(m_db, "UPDATE registry SET section = ?1 || substr(section, length(?2) + 1)"
                         " WHERE section = ?2 OR section LIKE ?3 ESCAPE '!'");
    if (move.Prepared() != SQLITE_OK)
        return fail(move.Prepared());
    if (const int rc = move.Run(to, from, SubsectionPattern(from)); rc != SQLITE_DONE)
        return fail(rc);
    if (const int committed = run(kCommit); committed != SQLITE_DONE)
        return fail(committed);
    return {};
}

} // namespace kalvora
