#include "ctl/FleetPush.h"

#include "ctl/FleetSchema.h"

namespace kalvora::ctl {
namespace {

struct Plan {
    std::string upserts;  // COPY rows of changed days
    std::string removals; // COPY rows of keys gone here
    std::string users;    // every user's totals
    PushCounts counts;
    std::unordered_map<std::string, std::string> hashes;
    bool usersChanged = false;
};

Plan MakePlan(const FleetData& data, const std::optional<FleetLedger>& ledger)
{
    Plan plan;
    plan.counts.full = !ledger;
    plan.hashes.reserve(data.days.size() + data.users.size());
    for (const FleetDay& d : data.days) {
        const std::string row = DayCopyRow(d);
        const std::string key = "d" + DayKey(d);
        const std::string hash = ContentHash(row);
        plan.hashes[key] = hash;
        if (ledger) {
            const auto known = ledger->hashes.find(key);
            if (known != ledger->hashes.end() && known->second == hash)
                continue;
        }
        plan.upserts += row + "\n";
        ++plan.counts.sent;
    }
    if (ledger)
        for (const auto& [key, hash] : ledger->hashes)
            if (key.starts_with('d') && !plan.hashes.contains(key)) {
                plan.removals += key.substr(1) + "\n";
                ++plan.counts.removed;
            }
    for (const FleetUser& u : data.users) {
        const std::string row = UserCopyRow(u);
        const std::string key = "u" + u.name;
        const std::string hash = ContentHash(row);
        plan.hashes[key] = hash;
        plan.users += row + "\n";
        if (!ledger || !ledger->hashes.contains(key) || ledger->hashes.at(key) != hash)
            plan.usersChanged = true;
    }
    if (ledger)
        for (const auto& [key, hash] : ledger->hashes)
            if (key.starts_with('u') && !plan.hashes.contains(key))
                plan.usersChanged = true;
    return plan;
}

constexpr const char* kKeyMatch = "d.unit_kind = g.unit_kind AND d.unit_name = g.unit_name AND "
                                  "d.year = g.year AND d.month = g.month AND d.day = g.day AND "
                                  "d.seq = g.seq";

std::string UpdateList(const std::string& columns)
{
    std::string list;
    std::string part;
    for (const char c : columns + ",") {
        if (c == ',') {
            list += (list.empty() ? "" : ", ") + part + " = EXCLUDED." + part;
            part.clear();
        } else if (c != ' ') {
            part += c;
        }
    }
    return list;
}

// The ledger a lost one would have been: this machine's rows as the server holds them, in the
// text a push sends, so an unchanged day hashes alike and is not sent again.
pq::PqResult<FleetLedger> RebuildLedger(pq::Connection& conn, const std::string& machineId)
{
    FleetLedger ledger;
    auto days =
        conn.Exec("SELECT " + std::string(kDayColumns) + " FROM kalvora.days WHERE machine_id = $1",
                  {machineId});
    if (!days)
        return std::unexpected(days.error());
    for (int r = 0; r < days->Count(); ++r) {
        FleetDay d;
        d.kind = days->Text(r, 0);
        d.unit = days->Text(r, 1);
        d.user = days->Text(r, 2);
        std::int32_t* numbers[] = {&d.year, &d.month, &d.day, &d.seq, &d.seconds, &d.starts};
        for (int i = 0; i < 6; ++i) {
            auto n = days->Integer<std::int32_t>(r, 3 + i);
            if (!n)
                return std::unexpected(n.error());
            *numbers[i] = *n;
        }
        for (int h = 0; h < 24; ++h) {
            auto n = days->Integer<std::int16_t>(r, 9 + h);
            if (!n)
                return std::unexpected(n.error());
            d.hours[static_cast<std::size_t>(h)] = *n;
        }
        ledger.hashes.emplace("d" + DayKey(d), ContentHash(DayCopyRow(d)));
    }
    auto users = conn.Exec("SELECT " + std::string(kUserColumns) +
                               " FROM kalvora.users WHERE machine_id = $1",
                           {machineId});
    if (!users)
        return std::unexpected(users.error());
    for (int r = 0; r < users->Count(); ++r) {
        auto starts = users->Integer<std::int32_t>(r, 1);
        auto ends = users->Integer<std::int32_t>(r, 2);
        auto downs = users->Integer<std::int32_t>(r, 3);
        auto seconds = users->Integer<std::int64_t>(r, 4);
        for (const auto* read : {&starts, &ends, &downs})
            if (!*read)
                return std::unexpected(read->error());
        if (!seconds)
            return std::unexpected(seconds.error());
        FleetUser u{users->Text(r, 0), *starts, *ends, *downs, *seconds};
        ledger.hashes.emplace("u" + u.name, ContentHash(UserCopyRow(u)));
    }
    return ledger;
}

} // namespace

PushCounts PendingChanges(const FleetData& data, const std::optional<FleetLedger>& ledger)
{
    return MakePlan(data, ledger).counts;
}

std::expected<PushCounts, std::string>
PushFleetData(pq::Connection& conn, const std::string& machineId, const FleetData& data,
              const std::optional<FleetLedger>& ledger, bool rebuild, FleetLedger& next)
{
    auto server = [&](const pq::PqError& e) {
        (void)conn.Exec("ROLLBACK");
        return std::unexpected("サーバーに送れませんでした。何も変えていません: " + e.message);
    };
    if (auto begun = conn.Exec("BEGIN"); !begun)
        return server(begun.error());
    if (auto schema = CheckFleetSchema(conn); !schema) {
        (void)conn.Exec("ROLLBACK");
        return std::unexpected(schema.error());
    }
    auto owner = conn.Exec("SELECT role_name = current_user::text FROM kalvora.machines "
                           "WHERE machine_id = $1 FOR UPDATE",
                           {machineId});
    if (!owner)
        return server(owner.error());
    if (owner->Count() != 1 || owner->Text(0, 0) != "t") {
        (void)conn.Exec("ROLLBACK");
        return std::unexpected(std::string(
            "このマシンはサーバーにこのロールで登録されていません。kalvoctl fleet connect "
            "をやり直してください"));
    }
    const std::string dayColumns = kDayColumns;
    std::optional<FleetLedger> known = ledger;
    if (!known && rebuild) {
        auto rebuilt = RebuildLedger(conn, machineId);
        if (!rebuilt)
            return server(rebuilt.error());
        known = std::move(*rebuilt);
    }
    Plan plan = MakePlan(data, known);
    plan.counts.rebuilt = !ledger && rebuild;
    // Only what changed travels; a push of one day is a handful of round trips.
    const bool sendDays = plan.counts.full || !plan.upserts.empty();
    const bool sendGone = !plan.counts.full && !plan.removals.empty();
    const bool sendUsers = plan.counts.full || plan.usersChanged;
    // Shaped by the server's own columns, so a type the server changed is refused by COPY.
    std::vector<std::pair<std::string, const std::string*>> batches;
    if (sendDays)
        batches.push_back({"CREATE TEMP TABLE up_days ON COMMIT DROP AS SELECT " + dayColumns +
                               " FROM kalvora.days WITH NO DATA",
                           &plan.upserts});
    if (sendGone)
        batches.push_back({"CREATE TEMP TABLE gone_days ON COMMIT DROP AS SELECT unit_kind, "
                           "unit_name, year, month, day, seq FROM kalvora.days WITH NO DATA",
                           &plan.removals});
    if (sendUsers)
        batches.push_back({"CREATE TEMP TABLE up_users ON COMMIT DROP AS SELECT " +
                               std::string(kUserColumns) + " FROM kalvora.users WITH NO DATA",
                           &plan.users});
    for (const auto& [create, rows] : batches) {
        if (auto done = conn.Exec(create); !done)
            return server(done.error());
        const std::string table = create.substr(18, create.find(' ', 18) - 18);
        const std::string columns = table == "up_days"     ? dayColumns
                                    : table == "gone_days" ? std::string("unit_kind, unit_name, "
                                                                         "year, month, day, seq")
                                                           : std::string(kUserColumns);
        if (auto copied = conn.CopyIn("COPY " + table + " (" + columns + ") FROM STDIN", *rows);
            !copied)
            return server(copied.error());
    }
    std::vector<std::string> writes;
    // Without a ledger the server's rows of this machine that are not here go; with one, the
    // keys the ledger held that are gone here.
    if (plan.counts.full)
        writes.push_back(std::string("DELETE FROM kalvora.days d WHERE d.machine_id = $1 AND NOT "
                                     "EXISTS (SELECT 1 FROM up_days g WHERE ") +
                         kKeyMatch + ")");
    if (sendGone)
        writes.push_back(std::string("DELETE FROM kalvora.days d USING gone_days g WHERE "
                                     "d.machine_id = $1 AND ") +
                         kKeyMatch);
    if (sendDays)
        writes.push_back("INSERT INTO kalvora.days (machine_id, " + dayColumns + ") SELECT $1, " +
                         dayColumns +
                         " FROM up_days ON CONFLICT (machine_id, unit_kind, unit_name, year, "
                         "month, day, seq) DO UPDATE SET " +
                         UpdateList(dayColumns));
    if (sendUsers) {
        writes.push_back("DELETE FROM kalvora.users d WHERE d.machine_id = $1 AND NOT EXISTS "
                         "(SELECT 1 FROM up_users g WHERE g.user_name = d.user_name)");
        writes.push_back("INSERT INTO kalvora.users (machine_id, " + std::string(kUserColumns) +
                         ") SELECT $1, " + kUserColumns +
                         " FROM up_users ON CONFLICT (machine_id, user_name) DO UPDATE SET " +
                         UpdateList(kUserColumns));
    }
    writes.push_back("UPDATE kalvora.machines SET last_push = now() WHERE machine_id = $1");
    for (const std::string& sql : writes)
        if (auto done = conn.Exec(sql, {machineId}); !done)
            return server(done.error());
    auto committed = conn.Exec("COMMIT");
    if (!committed)
        return std::unexpected("サーバーに送れませんでした。何も変えていません: " +
                               committed.error().message);
    next.hashes = plan.hashes;
    return plan.counts;
}

} // namespace kalvora::ctl
