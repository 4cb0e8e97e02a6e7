#include "companion/ListItems.h"

#include <gtest/gtest.h>

using namespace kalvora;

TEST(ListItems, CountsCommasOnly)
{
    struct Case {
        const char* list;
        int want;
    } cases[] = {
        {"", 0},
        {"一つだけ", 0},
        {"a,", 1},
        {"a,b", 1},              // the unterminated tail is no item
        {",,", 2},               // empty items count
        {"今年、,来年こそ,", 2}, // the ideographic comma is text, not a separator
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountListItems(c.list), c.want) << c.list;
}
