#pragma once

#include "base/Error.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kalvora {
class SettingsStore;
}

namespace kalvora::ctl {

// What leaves the machine: one day record of one unit. `seq` tells apart records of the same
// date in one file (0, 1, ... in file order), so the server mirrors a file before a merge too.
struct FleetDay {
    std::string kind; // personal, group, public
    std::string unit; // the user or group name; "" for the public unit
    std::string user; // the user of a personal unit; "" otherwise
    std::int32_t year = 0, month = 0, day = 0, seq = 0;
    std::int32_t seconds = 0, starts = 0;
    std::array<std::int16_t, 24> hours{};
};

// A user's totals: starts, normal ends, downs (starts - ends - 1, never below 0), seconds.
struct FleetUser {
    std::string name;
    std::int32_t starts = 0, ends = 0, downs = 0;
    std::int64_t seconds = 0;
};

struct FleetData {
    std::vector<FleetDay> days;
    std::vector<FleetUser> users;
};

// Every unit the folder's users record, read beside a running recorder: the settings in one
// view of the store, each record file read until two reads agree, so no half-written record is
// taken.
Result<FleetData> GatherFleetData(const std::string& home, SettingsStore& store);

// A row's key and its COPY text (without machine_id), the form pushed and remembered.
std::string DayKey(const FleetDay& d);
std::string DayCopyRow(const FleetDay& d);
std::string UserCopyRow(const FleetUser& u);

// What the server acknowledged, kept in the program folder: the machine and server it was for,
// the last successful push, and a content hash per row key ("d" + day key, "u" + user name).
struct FleetLedger {
    std::string machineId;
    std::string conninfo;
    std::string lastPush; // ISO 8601, UTC
    std::unordered_map<std::string, std::string> hashes;
};

std::string LedgerPath(const std::string& home);
// nullopt when missing or unreadable: the next push sends everything.
std::optional<FleetLedger> ReadLedger(const std::string& home);
// The ledger's bytes, and what bytes of that form say; nullopt for any other bytes.
std::string LedgerText(const FleetLedger& ledger);
std::optional<FleetLedger> ParseLedger(std::string_view bytes);
Status WriteLedger(const std::string& home, const FleetLedger& ledger);
// A change check, not a seal: 64-bit FNV-1a in hex, cheap enough for every row of every push.
std::string ContentHash(const std::string& row);

// The application-specific id of this computer from /etc/machine-id (KALVORA_MACHINE_ID_FILE
// names another file): hex SHA-256 of "kalvora-fleet:" + the id.
Result<std::string> ThisMachineId();

} // namespace kalvora::ctl
