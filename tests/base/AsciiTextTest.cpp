#include "base/AsciiText.h"

#include <string>

#include <gtest/gtest.h>

using namespace kalvora;

TEST(AsciiText, OnlyAsciiLettersFoldWhateverTheLocale)
{
    // A Latin-1 locale's tolower folds 0xC0 to 0xE0; the store's NOCASE never does.
    struct Case {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"SystemDown", "systemdown", true},
        {"Personal\\Taro", "personal\\taro", true},
        {"\xC0", "\xE0", false},
        {"abc", "abcd", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(AsciiLowered("Kalvo.KVD \xC0"), "kalvo.kvd \xC0");
}

TEST(AsciiText, TrimsTakeOnlyTheirOwnBlanks)
{
    EXPECT_EQ(TrimSpaces("  taro \t"), "taro \t");
    EXPECT_EQ(TrimSpaces("   "), "");
    EXPECT_EQ(TrimChars("\t key = 1 \r", " \t\r"), "key = 1");
    EXPECT_EQ(TrimChars("", " "), "");
}
