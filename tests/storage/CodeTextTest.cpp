#include "storage/CodeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kalvora;

namespace {

std::int16_t Code(std::uint16_t bits)
{
    return static_cast<std::int16_t>(bits);
}

} // namespace

TEST(CodeText, StoresOneCodePage932CodePerSlotAndReadsItBack)
{
    struct Case {
        const char* text;
        std::vector<std::int16_t> leading; // the slots the text occupies
    };
    const Case cases[] = {
        {"", {}},
        {"Taro", {'T', 'a', 'r', 'o'}},
        {"山田", {Code(0x8E52), Code(0x9363)}},
        {"ｼｽﾃﾑ", {0xBC, 0xBD, 0xC3, 0xD1}}, // half-width katakana: one byte each
        {"C:\\ ~", {'C', ':', 0x5C, ' ', '~'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto codes = TextToCodes(c.text, 8);
        ASSERT_TRUE(codes.has_value()) << codes.error().description;
        std::vector<std::int16_t> expected = c.leading;
        expected.resize(8, 0);
        EXPECT_EQ(*codes, expected);
        EXPECT_EQ(CodesToText(*codes).value(), c.text);
    }
}

TEST(CodeText, TextOfExactlyNCharactersFillsEverySlotAndReadsBackWhole)
{
    const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234山"; // 32 characters
    const auto codes = TextToCodes(name, 32).value();
    ASSERT_EQ(codes.size(), 32U);
    EXPECT_EQ(codes.back(), Code(0x8E52));
    EXPECT_EQ(CodesToText(codes).value(), name);
}

TEST(CodeText, RefusesWhatItCannotStoreAndSaysWhy)
{
    struct Case {
        std::string text;
        int code;
        const char* mentions;
    };
    const Case cases[] = {
        {std::string(33, 'x'), kCodeTooLong, "32 文字"},
        {std::string(32, 'x') + "山", kCodeTooLong, "32 文字"},
        {"Taro😀", kCodeUnencodable, "「Taro😀」"},
        {std::string("Ta\0ro", 5), kCodeUnencodable, "NUL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto codes = TextToCodes(c.text, 32);
        ASSERT_FALSE(codes.has_value());
        EXPECT_EQ(codes.error().code, c.code);
        EXPECT_NE(codes.error().description.find(c.mentions), std::string::npos)
            << codes.error().description;
    }
    const auto tooLong = TextToCodes(std::string(33, 'x'), 32);
    EXPECT_NE(tooLong.error().description.find(std::string(33, 'x')), std::string::npos);
}

TEST(CodeText, ReadingStopsAtTheFirstZeroSlot)
{
    const std::vector<std::int16_t> codes = {'A', 'B', 0, 'C', Code(0x8220)};
    EXPECT_EQ(CodesToText(codes).value(), "AB");
}

TEST(CodeText, ASlotThatIsNotOneCharacterIsAnError)
{
    const std::vector<std::vector<std::int16_t>> cases = {
        {'X', 0x82, 0xA0},   // two halves that would join into "ぁ" if converted together
        {0x80},              // not a character of code page 932
        {'A', Code(0x8220)}, // a lead byte with a trail byte it never takes
        {Code(0x4142)},      // two single-byte characters packed into one slot
    };
    for (const auto& codes : cases) {
        SCOPED_TRACE(codes.size());
        const auto text = CodesToText(codes);
        ASSERT_FALSE(text.has_value()) << *text;
        EXPECT_EQ(text.error().code, kCodeUnencodable);
    }
    const std::vector<std::int16_t> late = {'A', 'B', Code(0x8220)};
    EXPECT_NE(CodesToText(late).error().description.find("3 文字目のコード 0x8220"),
              std::string::npos);
}
