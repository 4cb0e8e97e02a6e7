#pragma once

#include "storage/UserRecords.h"
#include "users/GroupServices.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kalvora {

inline constexpr const char* kWrongEntryPassWord =
    "エントリパスワードが違っています。転入できません。";

// The shared unit a join aims at: a group by name, or the public group.
struct JoinTarget {
    std::optional<std::string> group;
    std::optional<std::int32_t> password; // nullopt: none was asked or the question was closed
};

// Everything a join needs, checked before anything is changed: the user, the group, the
// entry password and a free slot.
Changed<void> CheckJoin(GroupServices& s, const std::string& userName, const JoinTarget& target);

// Takes the user out of the shared unit, the user's whole personal history subtracted from it.
// True when the user was the group's last member and the group was removed.
Changed<bool> SeparateUser(GroupServices& s, const std::string& userName);

// Adds the user to the group (or the public group) with the user's whole personal history.
Changed<void> UniteUser(GroupServices& s, const std::string& userName, const JoinTarget& target);

// Whether an answered entry password opens the group; -1 (a closed question, or a stored
// value that was never a password) never does.
bool EntryPassWordMatches(const GroupRecord& group, std::optional<std::int32_t> answer);

} // namespace kalvora
