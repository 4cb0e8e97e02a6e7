#pragma once

#include <string_view>

namespace kalvora {

// Items of a comma list end with a comma, so the count is the number of commas; an unterminated
// tail is not an item.
int CountListItems(std::string_view list);

// Whether one comma-terminated item of `list` occurs in `text` (case and width as typed). The
// tail after the last comma is never examined, as with the count.
bool ContainsAnyWord(std::string_view text, std::string_view list);

} // namespace kalvora
