#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kalvora {

inline constexpr std::size_t kNameSlots = 32;
inline constexpr std::size_t kMessageSlots = 256;
inline constexpr std::size_t kEntrySlots = 64;

// One user of Users.sys (151 bytes on disk).
struct UserRecord {
    std::string Name;
    std::uint8_t AccessMode = 0;
    std::string GroupName;
    bool UsePassWord = false;
    std::int32_t PassWord = 0;
    bool CheckSysEdit = false;
    bool CheckUserEdit = false;
    bool CheckMaintenance = false;
    bool CheckSetup = false;
    bool CheckSystem = false;
    bool CheckGraph = false;
    bool CheckDiary = false;
    bool CheckTimer = false;

    friend bool operator==(const UserRecord&, const UserRecord&) = default;
};

// One group of Group.sys (650 bytes on disk).
struct GroupRecord {
    std::string GroupName;
    bool HasManager = false;
    std::string Manager;
    bool UseEntryPassWord = false;
    std::int32_t EntryPassWord = 0;
    bool AutoDelete = false;
    std::string Message;

    friend bool operator==(const GroupRecord&, const GroupRecord&) = default;
};

// One member slot of a group's Entry.sys (64 bytes on disk); empty marks a free slot.
struct EntryRecord {
    std::string EntryName;

    friend bool operator==(const EntryRecord&, const EntryRecord&) = default;
};

using EntryList = std::array<std::string, kEntrySlots>;

} // namespace kalvora
