#pragma once

#include "ctl/Pq.h"

#include <string>

namespace kalvora::ctl {

// The schema version this kalvoctl writes and reads.
inline constexpr int kFleetSchemaVersion = 1;

inline constexpr const char* kFleetWriterRole = "kalvora_writer";
inline constexpr const char* kFleetReaderRole = "kalvora_reader";

// What init did: "作成しました" and so on, for the one line it prints.
enum class SchemaChange { Created, Migrated, Current };

// Creates or upgrades the schema, the two group roles and the row policies in one transaction.
// A newer schema is refused (the text says which version).
pq::PqResult<SchemaChange> InitFleetSchema(pq::Connection& conn, int& fromVersion);

// Inside a push or a read: the schema is ours, of this version, and its tables have the
// columns we send. The refusal is one line for the user.
std::expected<void, std::string> CheckFleetSchema(pq::Connection& conn);

// The columns of the day table in COPY order, after machine_id.
inline constexpr const char* kDayColumns =
    "unit_kind, unit_name, user_name, year, month, day, seq, seconds, starts, "
    "h00, h01, h02, h03, h04, h05, h06, h07, h08, h09, h10, h11, "
    "h12, h13, h14, h15, h16, h17, h18, h19, h20, h21, h22, h23";
inline constexpr const char* kUserColumns = "user_name, starts, ends, downs, seconds";

} // namespace kalvora::ctl
