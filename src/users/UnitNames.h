#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

// What a user or group name may not be, as it becomes a folder, a registry section and a
// fixed text slot.
enum class NameFault {
    Empty,
    Dots,
    Separator,
    Control,
    LeadingDash,
    TooLong,
    NotCodePage932,
    Taken,
    Reserved,
};

enum class NameKind { User, Group };

// One check for every name taken in. The name is checked as given (callers trim blanks
// first); `existing` are the names already in use, compared without ASCII case as the
// sections are.
std::optional<NameFault> CheckUnitName(std::string_view name, NameKind kind,
                                       const std::vector<std::string>& existing = {});

// The refusal box's text for a fault.
std::string NameFaultText(NameFault fault);

} // namespace kalvora
