#pragma once

#include "ctl/FleetLocal.h"
#include "ctl/Pq.h"

#include <string>

namespace kalvora::ctl {

struct PushCounts {
    std::size_t sent = 0;    // day rows new or changed
    std::size_t removed = 0; // day rows deleted here, deleted there
    bool full = false;       // --all: everything went, and this machine's other rows were deleted
    bool rebuilt = false;    // the ledger was rebuilt from the server's rows first
};

// What a push would send now against `ledger` (nullopt: everything).
PushCounts PendingChanges(const FleetData& data, const std::optional<FleetLedger>& ledger);

// One transaction: the changed rows by COPY into temporary tables and one INSERT ... ON
// CONFLICT each, the rows deleted here deleted there. Without a ledger, `rebuild` builds one
// from this machine's rows on the server (a lost ledger), otherwise everything is sent and the
// server's other rows of this machine are deleted (--all). On success `next` is the ledger to
// keep.
std::expected<PushCounts, std::string>
PushFleetData(pq::Connection& conn, const std::string& machineId, const FleetData& data,
              const std::optional<FleetLedger>& ledger, bool rebuild, FleetLedger& next);

} // namespace kalvora::ctl
