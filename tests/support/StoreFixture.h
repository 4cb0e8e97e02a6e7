#pragma once

#include "storage/Locations.h"
#include "storage/SettingsStore.h"
#include "storage/SqliteSettingsStore.h"
#include "storage/UserFiles.h"
#include "storage/UserRecords.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kalvora::test {

// A settings store at `path`, made when missing. Throws when it cannot be opened, so a fixture
// member that holds it fails its test.
std::unique_ptr<SqliteSettingsStore> OpenStore(const std::string& path);

// The keys of a section in stored order; none when it holds no value.
std::vector<std::string> SettingKeys(SettingsStore& store, const std::string& section);
void SaveSetting(SettingsStore& store, const std::string& section, const std::string& key,
                 const std::string& value);

// The user files of an empty program folder in a temporary folder; the locations follow the
// current user as a test fills it in.
class UserFilesFixture : public ::testing::Test {
protected:
    UserFilesFixture();

    TempFolder home;
    UserRecord currentUser;
    Locations locations;
    UserFiles files;
};

} // namespace kalvora::test
