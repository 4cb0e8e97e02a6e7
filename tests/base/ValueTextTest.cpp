#include "base/ValueText.h"

#include <gtest/gtest.h>

using namespace kalvora;

TEST(ValueText, OneSignAtMost)
{
    struct Case {
        const char* text;
        bool number;
    } cases[] = {{"+7", true},   {"-7", true},   {" +7 ", true}, {"+-7", false}, {"-+7", false},
                 {"++7", false}, {"--7", false}, {"+", false},   {"-", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ParseInt32Text(c.text).has_value(), c.number) << c.text;
        EXPECT_EQ(ParseInt16Text(c.text).has_value(), c.number) << c.text;
        EXPECT_EQ(ParseSingleText(c.text).has_value(), c.number) << c.text;
        EXPECT_EQ(ParseBoolText(c.text).has_value(), c.number) << c.text;
    }
    EXPECT_EQ(ParseInt32Text("+7").value_or(0), 7);
    EXPECT_EQ(LeadingInteger("+-7"), 0);
}
