#pragma once

#include "base/ClockMark.h"
#include "storage/DayRecord.h"
#include "storage/SystemRecords.h"
#include "storage/UserRecords.h"

namespace kalvora {

// The values of a freshly created set of records. They differ from the defaults a read
// supplies for a missing key.
struct NewState {
    PublicSystemRecord PublicSystem;
    UserRecord User;
    GroupRecord Group;
    SystemRecord System;
    GroupSystemRecord UnitSystem;
    DayRecord Day;
    DayRecord UnitDay;
};

NewState NewStateDefaults(const ClockMark& now);

} // namespace kalvora
