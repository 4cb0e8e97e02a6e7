#pragma once

#include "records/RecordMaintenance.h"
#include "support/RecorderFixture.h"
#include "users/GroupServices.h"

#include <map>
#include <string>
#include <vector>

namespace kalvora::test {

// A program folder with registered users, each with a personal history and totals, and the
// services the group operations take.
struct GroupWorld {
    GroupWorld();

    // A personal user with `days` records from 2024-01-01, day i holding i+1 seconds in hour
    // (i % 24), and matching totals.
    void AddUser(const std::string& name, int days, int firstDay = 0);
    std::string PersonalFile(const std::string& name) const;
    std::string GroupFile(const std::string& group) const;
    std::vector<DayRecord> Records(const std::string& path);
    UserRecord User(const std::string& name);
    GroupSystemRecord Unit(const std::string& group);
    SystemRecord Totals(const std::string& name);

    // Every file and link below the program folder (the settings store and the log aside) with
    // its bytes, and the settings sections of the given units.
    std::map<std::string, std::string> Snapshot(const std::vector<std::string>& sections = {});

    RecorderWorld world{"A"};
    GroupServices services;
};

} // namespace kalvora::test
