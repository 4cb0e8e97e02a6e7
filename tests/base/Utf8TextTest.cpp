#include "base/Utf8Text.h"

#include <string>

#include <gtest/gtest.h>

using namespace kalvora;

TEST(Utf8Text, WellFormedAsQtTakesIt)
{
    struct Case {
        std::string text;
        bool good;
    } cases[] = {
        {"", true},
        {"writepublic", true},
        {std::string("a\0b", 3), true},
        {"日本語／😀", true},
        {"\xEF\xBF\xBF", true},      // a noncharacter is still a character
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong in three bytes
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\xE6\x97", false},         // cut short
        {"\x9F", false},             // a continuation byte alone
        {"\xFF\xFEwritepublic", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUtf8(c.text), c.good) << c.text;
}

TEST(Utf8Text, SplitsAfterCharactersNeverInsideOne)
{
    struct Case {
        std::string text;
        std::size_t count;
        std::string first;
    } cases[] = {
        {"2026／12／19.Info", 10, "2026／12／19"},
        {"バックアップの日付.Info", 10, "バックアップの日付."},
        {"010 /a.wav", 4, "010 "},
        {"０１０ 0312", 3, "０１０"},
        {"ab", 5, "ab"},
        // A stray byte is a character of its own and never joins the one before.
        {"000 \x9F/a.wav", 4, "000 "},
        {"\xE6\x97 x", 1, "\xE6"},
    };
    for (const Case& c : cases) {
        const auto [first, rest] = SplitChars(c.text, c.count);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(std::string(first) + std::string(rest), c.text);
    }
}
