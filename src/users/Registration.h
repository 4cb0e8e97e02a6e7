#pragma once

#include "base/ClockMark.h"
#include "base/Error.h"
#include "runtime/StateDefaults.h"
#include "storage/UserRecords.h"

#include <string>

namespace kalvora {

class Clock;
class FileSystem;
class Locations;
class RegistryRecords;
class Ui;
class UserFiles;

// What registering a user writes to and tells.
struct RegistrationServices {
    UserFiles& users;
    RegistryRecords& registry;
    const Locations& locations;
    FileSystem& fs;
    Clock& clock;
    Ui& ui;
};

// The records a new user starts with: the fresh set, under the given name.
NewState NewUserDefaults(const std::string& name, const ClockMark& now);

// The record of the logged-on user; a name seen for the first time is registered as a
// personal user with default settings and welcomed.
Result<UserRecord> RegisterUser(const RegistrationServices& services, const std::string& name);

} // namespace kalvora
