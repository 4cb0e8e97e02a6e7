#pragma once

#include <expected>
#include <string>

namespace kalvora {

class ErrorLog;
class FileSystem;
class Locations;
class RegistryRecords;
class SettingsStore;
class Ui;
class UserFiles;

// What joining, leaving and group administration read and write.
struct GroupServices {
    UserFiles& users;
    RegistryRecords& registry;
    SettingsStore& store;
    const Locations& locations;
    FileSystem& fs;
    Ui& ui;
    ErrorLog& log;
};

// A refusal or a failure, as the one text the user is told; nothing was then changed.
template <typename T> using Changed = std::expected<T, std::string>;

} // namespace kalvora
