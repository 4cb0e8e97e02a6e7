#pragma once

#include "base/Error.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kalvora {

// Key/value pairs of one section, in store order.
using SettingValues = std::vector<std::pair<std::string, std::string>>;

// The values of one section within a multi-section write.
struct SectionValues {
    const std::string& section;
    const SettingValues& values;
};

// The per-user settings of "Kalvora": section -> key -> text. Sections are names with "\"
// separators, each "\" opening a nested section; section and key are matched without regard
// to ASCII letter case, as the registry does.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // Creates the section if needed and sets the value; an existing key keeps its place.
    virtual Status SaveValue(const std::string& section, const std::string& key,
                             const std::string& value) = 0;

    // The stored text, or `defaultText` when the section or the key does not exist.
    virtual Result<std::string> GetValue(const std::string& section, const std::string& key,
                                         const std::string& defaultText) = 0;

    // Both given: one key. Section only: the section and all its subsections. Neither:
    // everything. Removing what is not there succeeds; a key without a section is an error.
    virtual Status DeleteValues(std::optional<std::string> section = {},
                                std::optional<std::string> key = {}) = 0;

    // The section's pairs in store order; nullopt when no such section exists. A section that
    // holds only subsections exists and has no pairs.
    virtual Result<std::optional<SettingValues>> GetAllValues(const std::string& section) = 0;

    // Sets every pair in one transaction, so readers see the section all old or all new.
    virtual Status SaveValues(const std::string& section, const SettingValues& values) = 0;

    // Several sections in one transaction: the tick saves all its records at once.
    virtual Status SaveSections(const std::vector<SectionValues>& sections) = 0;

    // Runs `reads` on one view of the store, so a backup taken while the recorder writes sees
    // every record as of one moment. A store no one else writes to just runs them.
    virtual Status ReadConsistently(const std::function<Status()>& reads) { return reads(); }

    // A copy of everything as a store file of its own at `path`, for going back.
    virtual Status SaveCopy(const std::string& path)
    {
        return Fail(kCodeBadValue, "この設定は複製できません: " + path);
    }

    // The section `from` and its subsections become `to` and its subsections, in one
    // transaction; whatever `to` held before goes. A rename's settings.
    virtual Status MoveSection(const std::string& from, const std::string& to) = 0;

    // Removes every section and writes these, in one transaction: a restore's settings.
    virtual Status ReplaceEverything(const std::vector<SectionValues>& sections) = 0;
};

} // namespace kalvora
