#pragma once

#include "backup/BackupSet.h"
#include "storage/Locations.h"
#include "storage/SqliteSettingsStore.h"
#include "support/RecordingUi.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kalvora::test {

// A program folder with two users (taro personal, hanako in the group 家族), their record
// files, a daily copy, a diary entry and an event that the Windows lists cannot carry, and
// companion words.
class BackupWorld : public ::testing::Test {
public:
    BackupWorld();

    void Populate();
    // Every file below the program folder but the settings store and BackUp/, with its bytes.
    std::map<std::string, std::string> Files() const;
    // Every settings row as section → its pairs in store order.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> Rows() const;
    // Removes every record file, member list and setting (the daily copies stay), and adds a
    // user the backup does not know.
    void Wipe();

    BackupServices Services(FileSystem& fs);

    TempFolder home;
    std::unique_ptr<SqliteSettingsStore> store;
    Locations locations;
    RecordingUi ui;
};

inline const std::string kExactText = "a\r\nb〜—é😀";

} // namespace kalvora::test
