#pragma once

#include "base/Error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvora {

// Text forms of stored values. Parsers accept what the original's conversions accepted:
// surrounding blanks, a sign, and a decimal fraction (rounded half to even for integers).
// Anything else, or a value out of range, is an error the caller reports.
Result<std::int16_t> ParseInt16Text(std::string_view text);
Result<std::int32_t> ParseInt32Text(std::string_view text);
Result<float> ParseSingleText(std::string_view text);
// "True"/"False" in any letter case, or any number (0 is False).
Result<bool> ParseBoolText(std::string_view text);

std::string BoolText(bool value);                   // "True" / "False"
std::string SingleText(float value);                // shortest form: 4, 2.5
std::int32_t LeadingInteger(std::string_view text); // the integer at the start, 0 when none

// An Error naming where a stored text failed to convert.
Error BadValue(std::string_view section, std::string_view key, std::string_view text);

} // namespace kalvora
