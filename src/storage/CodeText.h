#pragma once

#include "base/Error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

// The fixed text fields of Users.sys, Group.sys and Entry.sys: one code page 932 code per slot,
// unused slots 0. A text that does not fit, or that code page 932 cannot hold, is refused
// whole; nothing is cut or replaced.
Result<std::vector<std::int16_t>> TextToCodes(std::string_view text, std::size_t slots);

// The text up to the first 0 slot (or all slots). A slot that is not one code page 932
// character is an error naming the slot.
Result<std::string> CodesToText(std::span<const std::int16_t> codes);

} // namespace kalvora
