#pragma once

#include "base/Error.h"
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

// The record of the logged-on user; a name seen for the first time is registered as a
// personal user with default settings and welcomed.
Result<UserRecord> RegisterUser(const RegistrationServices& services, const std::string& name);

} // namespace kalvora
