#pragma once

#include "base/ClockMark.h"
#include "storage/UserRecords.h"
#include "users/GroupServices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalvora {

class FileSystem;

// Deletes every file, dot-files included, and every subfolder, then the folder itself. A
// symbolic link is removed as a link: what it points to is left alone. Errors are ignored.
void RemoveFolderTree(FileSystem& fs, const std::string& folder);

// The group's record, folder and settings section, errors ignored once the record is out. A
// name that is not a group's safe name removes nothing.
void RemoveGroup(GroupServices& s, const std::string& name);

// Every GroupName of Group.sys in file order.
Changed<std::vector<std::string>> GroupNames(GroupServices& s);
// The trimmed names in the group's member list, in slot order.
Changed<std::vector<std::string>> GroupMembers(GroupServices& s, const std::string& group);

struct NewGroup {
    std::string name; // trimmed
    bool useEntryPassWord = false;
    std::int32_t entryPassWord = 0;
    bool autoDelete = true;
    std::string message; // trailing spaces removed
};

// The creator, a personal user, becomes the first member and the manager; the group starts
// with the creator's whole history and totals.
Changed<void> CreateGroup(GroupServices& s, const std::string& creator, const NewGroup& group,
                          const ClockMark& now);

// Only a group without members; the text tells why not.
Changed<void> DeleteGroup(GroupServices& s, const std::string& name);

// Moves the folder, then renames the record, the members and the settings; every step done is
// undone when a later one fails.
Changed<void> RenameGroup(GroupServices& s, const std::string& oldName, const std::string& newName);

// The group's settings as the manager set them; the name stays.
Changed<void> SaveGroupSettings(GroupServices& s, const GroupRecord& group);

// Hands the manager role on (a member's name) or gives it up (nullopt).
Changed<void> HandOverManager(GroupServices& s, const std::string& group,
                              const std::optional<std::string>& member);

// Every member becomes personal; with AutoDelete the group goes, else it stays empty and
// without a manager.
Changed<void> BreakUpGroup(GroupServices& s, const std::string& group);

} // namespace kalvora
