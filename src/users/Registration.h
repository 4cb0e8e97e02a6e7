#pragma once

#include "base/Error.h"
#include "storage/UserRecords.h"

#include <string>

namespace kalvora {

struct Recorder;

// The record of the logged-on user; a name seen for the first time is registered as a
// personal user with default settings and welcomed.
Result<UserRecord> RegisterUser(Recorder& recorder, const std::string& name);

} // namespace kalvora
