#pragma once

#include <string_view>

namespace kalvora {

// Items of a comma list end with a comma, so the count is the number of commas; an unterminated
// tail is not an item.
int CountListItems(std::string_view list);

} // namespace kalvora
