#pragma once

#include "ctl/FleetLocal.h"
#include "ctl/Pq.h"

#include <string>

namespace kalvora::ctl {

struct PushCounts {
    std::size_t sent = 0;    // day rows new or changed
    std::size_t removed = 0; // day rows deleted here, deleted there
    bool full = false;       // no ledger for this machine and server: everything went
};

// What a push would send now against `ledger` (nullopt: everything).
PushCounts PendingChanges(const FleetData& data, const std::optional<FleetLedger>& ledger);

// One transaction: the changed rows by COPY into temporary tables and one INSERT ... ON
// CONFLICT each, the rows deleted here deleted there. On success `next` is the ledger to keep.
std::expected<PushCounts, std::string>
PushFleetData(pq::Connection& conn, const std::string& machineId, const FleetData& data,
              const std::optional<FleetLedger>& ledger, FleetLedger& next);

} // namespace kalvora::ctl
