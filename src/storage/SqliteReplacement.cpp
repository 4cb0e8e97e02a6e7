#include "storage/SqliteSettingsStore.h"

#include "storage/SqliteText.h"

#include <algorithm>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace kalvora {

using sqlite_text::BindText;
using sqlite_text::ColumnText;
using sqlite_text::kDropIndexSql;
using sqlite_text::kIndexSql;
using sqlite_text::SectionKeyText;
using sqlite_text::Statement;
using sqlite_text::Use;

// A restore of a backup over the store it was taken from changes few of millions of rows, and
// each row written costs an index insert: then only the rows that differ are written.
struct SettingsReplacement {
    struct Section {
        const SectionValues* wanted = nullptr;
        bool seen = false;
        bool rewrite = false; // every stored row goes, every wanted row comes
        std::size_t storedRows = 0;
        std::vector<sqlite3_int64> deletes;
        std::vector<std::pair<sqlite3_int64, const std::string*>> updates;
        std::vector<const std::pair<std::string, std::string>*> inserts;
        std::size_t Work() const
        {
            return rewrite ? storedRows + wanted->values.size()
                           : deletes.size() + updates.size() + inserts.size();
        }
    };
    std::vector<std::string> droppedSections;
    std::size_t droppedRows = 0;
    std::vector<Section> sections; // as wanted
};

namespace {

struct StoredRow {
    sqlite3_int64 rowid;
    std::string key, value;
};

// Kept rows keep their rowids and new rows come after every one of them, so the stored order
// is the wanted one only when the stored keys come first, in the same order, and the new ones
// after; otherwise the section is written anew. A key kept must match exactly, letter case
// included, and every wanted key must name one row.
void PlanSection(const std::vector<StoredRow>& stored, SettingsReplacement::Section& plan)
{
    const SettingValues& wanted = plan.wanted->values;
    plan.storedRows = stored.size();
    bool same = stored.size() == wanted.size();
    for (std::size_t i = 0; same && i < stored.size(); ++i)
        same = stored[i].key == wanted[i].first;
    if (same) {
        for (std::size_t i = 0; i < stored.size(); ++i)
            if (stored[i].value != wanted[i].second)
                plan.updates.emplace_back(stored[i].rowid, &wanted[i].second);
        return;
    }
    std::unordered_map<std::string, std::size_t> position;
    position.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
        position.emplace(AsciiLowered(stored[i].key), i);
    std::unordered_set<std::string> wantedKeys;
    std::vector<bool> matched(stored.size(), false);
    bool appending = false;
    bool keep = true;
    std::size_t last = 0;
    for (std::size_t w = 0; keep && w < wanted.size(); ++w) {
        const auto& pair = wanted[w];
        std::string lowered = AsciiLowered(pair.first);
        const auto found = position.find(lowered);
        keep = wantedKeys.insert(std::move(lowered)).second;
        if (!keep)
            break;
        if (found == position.end()) {
            appending = true;
            plan.inserts.push_back(&pair);
            continue;
        }
        const std::size_t at = found->second;
        keep = !appending && (w == 0 || at > last) && stored[at].key == pair.first;
        last = at;
        matched[at] = true;
        if (stored[at].value != pair.second)
            plan.updates.emplace_back(stored[at].rowid, &pair.second);
    }
    if (!keep) {
        plan.updates.clear();
        plan.inserts.clear();
        plan.rewrite = true;
        return;
    }
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (!matched[i])
            plan.deletes.push_back(stored[i].rowid);
}

} // namespace

// nullopt when writing everything anew costs no more. The store is read once, in store order;
// a section whose rows are not all together is written anew.
Result<std::optional<SettingsReplacement>>
SqliteSettingsStore::PlanReplacement(const std::vector<SectionValues>& sections)
{
    SettingsReplacement plan;
    std::unordered_map<std::string, std::size_t> wantedIndex;
    std::size_t wantedRows = 0;
    for (const SectionValues& part : sections) {
        wantedRows += part.values.size();
        if (!wantedIndex.emplace(AsciiLowered(part.section), plan.sections.size()).second)
            return std::optional<SettingsReplacement>(); // a section twice: in order, anew
        plan.sections.push_back({});
        plan.sections.back().wanted = &part;
    }
    std::unordered_set<std::string> dropped;
    std::size_t work = 0;
    std::string runSection;
    std::vector<StoredRow> run;
    auto endRun = [&] {
        if (run.empty())
            return;
        std::string lowered = AsciiLowered(runSection);
        const auto found = wantedIndex.find(lowered);
        if (found == wantedIndex.end()) {
            plan.droppedRows += run.size();
            work += run.size();
            if (dropped.insert(std::move(lowered)).second)
                plan.droppedSections.push_back(runSection);
        } else {
            SettingsReplacement::Section& section = plan.sections[found->second];
            work -= section.Work();
            if (section.seen || runSection != section.wanted->section) {
                section.storedRows += run.size();
                section.rewrite = true;
            } else {
                PlanSection(run, section);
            }
            section.seen = true;
            work += section.Work();
        }
        run.clear();
    };

    Statement rows(m_db, "SELECT rowid, section, key, value FROM registry ORDER BY rowid");
    int rc = rows.Prepared();
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(rows.Get());
        if (rc != SQLITE_ROW)
            break;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows.Get(), 1));
        const std::string_view section(
            text == nullptr ? "" : text,
            static_cast<std::size_t>(sqlite3_column_bytes(rows.Get(), 1)));
        if (section != runSection) {
            endRun();
            if (work >= wantedRows)
                return std::optional<SettingsReplacement>();
            runSection = section;
        }
        run.push_back({sqlite3_column_int64(rows.Get(), 0), ColumnText(rows.Get(), 2),
                       ColumnText(rows.Get(), 3)});
    }
    if (rc != SQLITE_DONE)
        return std::unexpected(StoreError(rc, "設定を読めません"));
    endRun();
    for (SettingsReplacement::Section& section : plan.sections)
        if (!section.seen) {
            for (const auto& pair : section.wanted->values)
                section.inserts.push_back(&pair);
            work += section.inserts.size();
        }
    if (work >= wantedRows)
        return std::optional<SettingsReplacement>();
    return std::optional<SettingsReplacement>(std::move(plan));
}

Status SqliteSettingsStore::ApplyReplacement(const SettingsReplacement& plan)
{
    const std::string what = "設定を書き込めません";
    Statement dropSection(m_db, "DELETE FROM registry WHERE section = ?1");
    Statement deleteRow(m_db, "DELETE FROM registry WHERE rowid = ?1");
    Statement updateRow(m_db, "UPDATE registry SET value = ?1 WHERE rowid = ?2");
    for (const Statement* statement : {&dropSection, &deleteRow, &updateRow})
        if (statement->Prepared() != SQLITE_OK)
            return std::unexpected(StoreError(statement->Prepared(), what));
    auto step = [](const Statement& statement, int rc) {
        if (rc == SQLITE_OK)
            rc = sqlite3_step(statement.Get());
        sqlite3_reset(statement.Get());
        return rc;
    };
    auto drop = [&](const std::string& section) -> Status {
        if (const int rc = step(dropSection, BindText(dropSection.Get(), 1, section));
            rc != SQLITE_DONE)
            return std::unexpected(StoreError(rc, "設定を消去できません [" + section + "]"));
        return {};
    };
    for (const std::string& section : plan.droppedSections)
        if (auto dropped = drop(section); !dropped)
            return dropped;
    for (const SettingsReplacement::Section& section : plan.sections) {
        const std::string& name = section.wanted->section;
        if (section.rewrite) {
            if (auto dropped = drop(name); !dropped)
                return dropped;
            for (const auto& [key, value] : section.wanted->values)
                if (auto saved = Upsert(name, key, value); !saved)
                    return saved;
            continue;
        }
        for (const sqlite3_int64 rowid : section.deletes)
            if (const int rc = step(deleteRow, sqlite3_bind_int64(deleteRow.Get(), 1, rowid));
                rc != SQLITE_DONE)
                return std::unexpected(StoreError(rc, "設定を消去できません [" + name + "]"));
        for (const auto& [rowid, value] : section.updates) {
            int rc = BindText(updateRow.Get(), 1, *value);
            if (rc == SQLITE_OK)
                rc = sqlite3_bind_int64(updateRow.Get(), 2, rowid);
            if (rc = step(updateRow, rc); rc != SQLITE_DONE)
                return std::unexpected(StoreError(rc, what + " [" + name + "]"));
        }
        for (const auto* pair : section.inserts)
            if (auto saved = Upsert(name, pair->first, pair->second); !saved)
                return saved;
    }
    return {};
}

// Every row into an empty table, then the index built once by sorting: an index insert per row
// behind long shared key prefixes costs several times more. False, with nothing changed, when
// a key comes twice; the caller then writes row by row, where the last value wins.
Result<bool> SqliteSettingsStore::WriteAnew(const std::vector<SectionValues>& sections)
{
    auto exec = [this](const char* sql) {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    };
    const std::string what = "設定を書き込めません";
    if (const int rc = exec("SAVEPOINT anew"); rc != SQLITE_OK)
        return std::unexpected(StoreError(rc, what));
    auto undo = [&](int rc, const std::string& message) -> Result<bool> {
        Error error = StoreError(rc, message);
        exec("ROLLBACK TO anew");
        exec("RELEASE anew");
        return std::unexpected(std::move(error));
    };
    for (const char* sql : {kDropIndexSql, "DELETE FROM registry"})
        if (const int rc = exec(sql); rc != SQLITE_OK)
            return undo(rc, "設定を消去できません");
    {
        Statement insert(m_db, "INSERT INTO registry(section, key, value) VALUES(?1, ?2, ?3)");
        if (insert.Prepared() != SQLITE_OK)
            return undo(insert.Prepared(), what);
        for (const SectionValues& part : sections)
            for (const auto& [key, value] : part.values)
                if (const int rc = insert.Run(part.section, key, value); rc != SQLITE_DONE)
                    return undo(rc, what + " " + SectionKeyText(part.section, key));
    }
    // The sort runs on worker threads where there are cores to spare.
    const unsigned cores = std::thread::hardware_concurrency();
    const int workers = sqlite3_limit(m_db, SQLITE_LIMIT_WORKER_THREADS,
                                      static_cast<int>(std::clamp(cores, 1u, 5u) - 1));
    const int indexed = exec(kIndexSql);
    sqlite3_limit(m_db, SQLITE_LIMIT_WORKER_THREADS, workers);
    if (const int rc = indexed; rc != SQLITE_OK) {
        if (rc != SQLITE_CONSTRAINT)
            return undo(rc, what);
        exec("ROLLBACK TO anew");
        exec("RELEASE anew");
        return false;
    }
    if (const int rc = exec("RELEASE anew"); rc != SQLITE_OK)
        return undo(rc, what);
    return true;
}

Status SqliteSettingsStore::ReplaceEverything(const std::vector<SectionValues>& sections)
{
    m_lastWrite.clear();
    auto run = [this](Query query) {
        Use use(m_statements[query]);
        return use.Step();
    };
    auto fail = [&](Error error) -> Status {
        if (sqlite3_get_autocommit(m_db) == 0)
            run(kRollback);
        return std::unexpected(std::move(error));
    };
    if (const int rc = run(kBegin); rc != SQLITE_DONE)
        return fail(StoreError(rc, "設定を書き込めません"));
    auto planned = PlanReplacement(sections);
    if (!planned)
        return fail(planned.error());
    const std::optional<SettingsReplacement>& plan = *planned;
    if (plan) {
        if (auto applied = ApplyReplacement(*plan); !applied)
            return fail(applied.error());
    } else {
        auto written = WriteAnew(sections);
        if (!written)
            return fail(written.error());
        if (!*written) {
            if (const int rc = run(kDeleteAll); rc != SQLITE_DONE)
                return fail(StoreError(rc, "設定を消去できません"));
            for (const SectionValues& part : sections)
                for (const auto& [key, value] : part.values)
                    if (auto saved = Upsert(part.section, key, value); !saved)
                        return fail(saved.error());
        }
    }
    if (const int rc = run(kCommit); rc != SQLITE_DONE)
        return fail(StoreError(rc, "設定を書き込めません"));
    return {};
}

} // namespace kalvora
