#include "ctl/FleetSchema.h"

#include <vector>

namespace kalvora::ctl {
namespace {

using pq::Connection;
using pq::PqError;

// Day rows are split by year; years outside these go to the default partition.
constexpr int kFirstPartitionYear = 1990;
constexpr int kLastPartitionYear = 2060;

std::string HourColumns(const char* type)
{
    std::string columns;
    for (int h = 0; h < 24; ++h)
        columns +=
            std::string(", h") + (h < 10 ? "0" : "") + std::to_string(h) + " " + type + " NOT NULL";
    return columns;
}

// A writer may touch the rows of the machines its login role claimed, and nothing else.
constexpr const char* kOwnMachine = "machine_id IN (SELECT m.machine_id FROM kalvora.machines m "
                                    "WHERE m.role_name = current_user::text)";

std::vector<std::string> VersionOne()
{
    std::vector<std::string> s = {
        "CREATE SCHEMA IF NOT EXISTS kalvora",
        "CREATE TABLE IF NOT EXISTS kalvora.schema_version (version integer NOT NULL)",
        "CREATE TABLE kalvora.machines (machine_id text PRIMARY KEY, name text NOT NULL UNIQUE, "
        "role_name text NOT NULL DEFAULT current_user::text, last_push timestamptz)",
        "CREATE TABLE kalvora.days (machine_id text NOT NULL REFERENCES kalvora.machines "
        "ON DELETE CASCADE, unit_kind text NOT NULL CHECK (unit_kind IN "
        "('personal', 'group', 'public')), unit_name text NOT NULL, user_name text NOT NULL, "
        "year smallint NOT NULL, month smallint NOT NULL, day smallint NOT NULL, "
        "seq integer NOT NULL, seconds integer NOT NULL, starts integer NOT NULL" +
            HourColumns("smallint") +
            ", PRIMARY KEY (machine_id, unit_kind, unit_name, year, month, day, seq)) "
            "PARTITION BY RANGE (year)",
        "CREATE TABLE kalvora.users (machine_id text NOT NULL REFERENCES kalvora.machines "
        "ON DELETE CASCADE, user_name text NOT NULL, starts integer NOT NULL, "
        "ends integer NOT NULL, downs integer NOT NULL, seconds bigint NOT NULL, "
        "PRIMARY KEY (machine_id, user_name))",
        "CREATE TABLE kalvora.days_other PARTITION OF kalvora.days DEFAULT",
    };
    for (int y = kFirstPartitionYear; y <= kLastPartitionYear; ++y)
        s.push_back("CREATE TABLE kalvora.days_" + std::to_string(y) +
                    " PARTITION OF kalvora.days FOR VALUES FROM (" + std::to_string(y) + ") TO (" +
                    std::to_string(y + 1) + ")");
    s.push_back("CREATE INDEX ON kalvora.days (year, month)");
    for (const char* role : {kFleetWriterRole, kFleetReaderRole}) {
        s.push_back(
            std::string("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '") +
            role + "') THEN CREATE ROLE " + role + " NOLOGIN; END IF; END$$");
        s.push_back(std::string("GRANT USAGE ON SCHEMA kalvora TO ") + role);
        s.push_back(std::string("GRANT SELECT ON kalvora.schema_version, kalvora.machines, "
                                "kalvora.days, kalvora.users TO ") +
                    role);
    }
    s.push_back(std::string("GRANT INSERT, UPDATE ON kalvora.machines TO ") + kFleetWriterRole);
    s.push_back(std::string("GRANT INSERT, UPDATE, DELETE ON kalvora.days, kalvora.users TO ") +
                kFleetWriterRole);
    s.push_back("ALTER TABLE kalvora.machines ENABLE ROW LEVEL SECURITY");
    s.push_back(std::string("CREATE POLICY machines_read ON kalvora.machines FOR SELECT TO ") +
                kFleetWriterRole + ", " + kFleetReaderRole + " USING (true)");
    s.push_back(std::string("CREATE POLICY machines_claim ON kalvora.machines FOR INSERT TO ") +
                kFleetWriterRole + " WITH CHECK (role_name = current_user::text)");
    s.push_back(std::string("CREATE POLICY machines_own ON kalvora.machines FOR UPDATE TO ") +
                kFleetWriterRole +
                " USING (role_name = current_user::text) WITH CHECK (role_name = "
                "current_user::text)");
    for (const char* table : {"days", "users"}) {
        const std::string t = std::string("kalvora.") + table;
        s.push_back("ALTER TABLE " + t + " ENABLE ROW LEVEL SECURITY");
        s.push_back(std::string("CREATE POLICY ") + table + "_own ON " + t + " FOR ALL TO " +
                    kFleetWriterRole + " USING (" + kOwnMachine + ") WITH CHECK (" + kOwnMachine +
                    ")");
        s.push_back(std::string("CREATE POLICY ") + table + "_read ON " + t + " FOR SELECT TO " +
                    kFleetReaderRole + " USING (true)");
    }
    s.push_back("DELETE FROM kalvora.schema_version");
    s.push_back("INSERT INTO kalvora.schema_version VALUES (1)");
    return s;
}

// Step N brings a schema of version N - 1 to version N.
std::vector<std::vector<std::string>> Steps()
{
    return {VersionOne()};
}

std::string Expected(const std::vector<std::string>& columns)
{
    std::string text;
    for (const std::string& c : columns)
        text += (text.empty() ? "" : ",") + c;
    return text;
}

std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : list + ",") {
        if (c == ',') {
            parts.push_back(part);
            part.clear();
        } else if (c != ' ') {
            part += c;
        }
    }
    return parts;
}

} // namespace

pq::PqResult<SchemaChange> InitFleetSchema(Connection& conn, int& fromVersion)
{
    auto fail = [&](PqError e) -> pq::PqResult<SchemaChange> {
        (void)conn.Exec("ROLLBACK");
        return std::unexpected(std::move(e));
    };
    if (auto begun = conn.Exec("BEGIN"); !begun)
        return std::unexpected(begun.error());
    // Two administrators at once: the second waits and then finds the schema current.
    if (auto locked = conn.Exec("SELECT pg_advisory_xact_lock(hashtext('kalvora-fleet-init'))");
        !locked)
        return fail(locked.error());
    auto present = conn.Exec("SELECT to_regclass('kalvora.schema_version') IS NOT NULL");
    if (!present)
        return fail(present.error());
    fromVersion = 0;
    const bool existed = present->Text(0, 0) == "t";
    if (existed) {
        auto version = conn.Exec("SELECT max(version) FROM kalvora.schema_version");
        if (!version)
            return fail(version.error());
        if (!version->IsNull(0, 0)) {
            auto read = version->Integer<int>(0, 0);
            if (!read)
                return fail(read.error());
            fromVersion = *read;
        }
    }
    if (fromVersion > kFleetSchemaVersion)
        return fail(PqError{"サーバーのスキーマはバージョン " + std::to_string(fromVersion) +
                                " で、この kalvoctl (バージョン " +
                                std::to_string(kFleetSchemaVersion) +
                                ") より新しいため変更しません",
                            ""});
    const auto steps = Steps();
    for (int v = fromVersion; v < kFleetSchemaVersion; ++v) {
        for (const std::string& sql : steps[static_cast<std::size_t>(v)])
            if (auto done = conn.Exec(sql); !done)
                return fail(done.error());
        if (v > 0)
            if (auto done = conn.Exec("UPDATE kalvora.schema_version SET version = $1",
                                      {std::to_string(v + 1)});
                !done)
                return fail(done.error());
    }
    if (auto committed = conn.Exec("COMMIT"); !committed)
        return std::unexpected(committed.error());
    if (fromVersion == kFleetSchemaVersion)
        return SchemaChange::Current;
    return existed ? SchemaChange::Migrated : SchemaChange::Created;
}

std::expected<void, std::string> CheckFleetSchema(Connection& conn)
{
    auto present = conn.Exec("SELECT to_regclass('kalvora.schema_version') IS NOT NULL");
    if (!present)
        return std::unexpected("サーバーのスキーマを読めません: " + present.error().message);
    if (present->Text(0, 0) != "t")
        return std::unexpected(std::string("サーバーに Kalvora のスキーマがありません。管理者が "
                                           "kalvoctl fleet init を実行してください"));
    auto version = conn.Exec("SELECT max(version) FROM kalvora.schema_version");
    if (!version)
        return std::unexpected("サーバーのスキーマを読めません: " + version.error().message);
    const std::string v = version->IsNull(0, 0) ? "0" : version->Text(0, 0);
    if (v != std::to_string(kFleetSchemaVersion))
        return std::unexpected("サーバーのスキーマはバージョン " + v + " で、この kalvoctl は" +
                               " バージョン " + std::to_string(kFleetSchemaVersion) +
                               " を使います。kalvoctl fleet init か kalvoctl の更新が必要です");
    // A table altered by hand would take some rows and not others; it is refused before any.
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"days", "machine_id," + Expected(Split(kDayColumns))},
        {"users", "machine_id," + Expected(Split(kUserColumns))},
        {"machines", "machine_id,name,role_name,last_push"},
    };
    // pg_attribute rather than information_schema, whose views cost more than a small push.
    auto found =
        conn.Exec("SELECT t.name, (SELECT string_agg(a.attname::text, ',' ORDER BY a.attnum) "
                  "FROM pg_attribute a WHERE a.attrelid = to_regclass('kalvora.' || t.name) "
                  "AND a.attnum > 0 AND NOT a.attisdropped) FROM unnest($1::text[]) AS t(name)",
                  {"{days,users,machines}"});
    if (!found)
        return std::unexpected("サーバーのスキーマを読めません: " + found.error().message);
    for (int r = 0; r < found->Count(); ++r) {
        const std::string table = found->Text(r, 0);
        for (const auto& [name, columns] : tables)
            if (name == table && (found->IsNull(r, 1) || found->Text(r, 1) != columns))
                return std::unexpected("サーバーの表 kalvora." + table +
                                       " の列が Kalvora の作ったものと違います (手で変更されて"
                                       "います)。管理者が表を戻すまで送りません");
    }
    return {};
}

} // namespace kalvora::ctl
