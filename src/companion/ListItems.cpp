#include "companion/ListItems.h"

#include <algorithm>

namespace kalvora {

int CountListItems(std::string_view list)
{
    // A comma byte never occurs inside a UTF-8 sequence, so counting bytes is counting commas.
    return static_cast<int>(std::ranges::count(list, ','));
}

bool ContainsAnyWord(std::string_view text, std::string_view list)
{
    for (auto comma = list.find(','); comma != std::string_view::npos; comma = list.find(',')) {
        if (text.find(list.substr(0, comma)) != std::string_view::npos)
            return true;
        list.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace kalvora
