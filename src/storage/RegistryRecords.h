#pragma once

#include "base/Error.h"
#include "storage/Locations.h"
#include "storage/SettingsStore.h"
#include "storage/SystemRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalvora {

// The three records kept in the settings store: the program-wide record, a user's system
// record and a unit's totals. Each record is one section; a write is one transaction of
// every key in field order, a read is one query of the section.
//
// A key that is absent reads as its default. A stored text that does not convert fails the
// read with an Error naming section, key and text; given `badValues`, such a field takes its
// absent-key default instead, the Error is appended there and the read goes on.
class RegistryRecords {
public:
    RegistryRecords(SettingsStore& store, const Locations& locations)
        : m_store(store), m_locations(locations)
    {
    }

    // Section "PublicSystem"; an absent "Path" reads as the program folder.
    Result<PublicSystemRecord> ReadPublicSystem(std::vector<Error>* badValues = nullptr) const;
    Status WritePublicSystem(const PublicSystemRecord& record) const;
    // Section "System" of version 1; a key that is there but does not convert fails the read.
    Result<Version1SystemRecord> ReadVersion1System() const;

    // Personal\<user>\System, the current user when no name is given, Personal\System for a
    // blank name.
    Result<SystemRecord> ReadSystem(std::optional<std::string> userName = {},
                                    std::vector<Error>* badValues = nullptr) const;
    Status WriteSystem(const SystemRecord& record, std::optional<std::string> userName = {}) const;

    // Public\System, Group\<group>\System or Personal\<user>\System, by the kind resolved
    // against the current user; an omitted name is the current user's group or name.
    Result<GroupSystemRecord> ReadUnitSystem(std::optional<std::string> name = {},
                                             MeasureKind kind = MeasureKind::CurrentUnit,
                                             std::vector<Error>* badValues = nullptr) const;
    // `mode` (an AccessMode: 0 personal, 1 public, 2 group) stands in for the current user's.
    Status WriteUnitSystem(const GroupSystemRecord& record, std::optional<std::string> name = {},
                           std::optional<std::uint8_t> mode = {}) const;

    // The program-wide record, the current user's record and, given, the current unit's,
    // in one transaction: what one counted second writes.
    Status WriteCounted(const PublicSystemRecord& publicSystem, const SystemRecord& system,
                        const GroupSystemRecord* unit) const;

    // The pairs each write stores, for a caller that writes many sections in one transaction.
    SettingValues PublicSystemValues(const PublicSystemRecord& record) const;
    static SettingValues SystemValues(const SystemRecord& record);
    static SettingValues UnitSystemValues(const GroupSystemRecord& record);

    static constexpr const char* kPublicSystemSection = "PublicSystem";

private:
    std::string SystemSection(const std::optional<std::string>& userName) const;

    SettingsStore& m_store;
    const Locations& m_locations;
};

} // namespace kalvora
