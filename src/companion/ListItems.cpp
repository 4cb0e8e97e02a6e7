#include "companion/ListItems.h"

#include <algorithm>

namespace kalvora {

int CountListItems(std::string_view list)
{
    // A comma byte never occurs inside a UTF-8 sequence, so counting bytes is counting commas.
    return static_cast<int>(std::ranges::count(list, ','));
}

} // namespace kalvora
