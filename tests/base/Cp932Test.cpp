#include "base/Cp932.h"

#include <gtest/gtest.h>

using namespace kalvora;

TEST(Cp932, EncodesBackslashAsAsciiAndKanjiAsTwoBytes)
{
    EXPECT_EQ(ToCp932("C:\\Kalvo").value(), "C:\\Kalvo");
    EXPECT_EQ(ToCp932("山田").value(), "\x8E\x52\x93\x63");
    EXPECT_EQ(ToCp932("ｼｽﾃﾑ").value(), "\xBC\xBD\xC3\xD1");
    EXPECT_EQ(FromCp932("\x8E\x52\x93\x63").value(), "山田");
}

TEST(Cp932, UnencodableTextIsAnErrorNotAQuestionMark)
{
    auto r = ToCp932("abc😀");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().code, kCodeUnencodable);
    EXPECT_FALSE(FromCp932("\x81").has_value()); // a lead byte without its trail byte
}

TEST(Cp932, ReducingGivesWhatTheCodePageGivesBack)
{
    const struct {
        const char* text;
        const char* reduced;
    } cases[] = {
        {"端末 - bash", "端末 - bash"},
        {"端末 — bash", "端末 ― bash"}, // U+2014 comes back as U+2015
        {"café 😀 〜", "caf? ? ～"},     // the wave dash comes back full-width
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string reduced = ReduceToCp932(c.text);
        EXPECT_EQ(reduced, c.reduced) << c.text;
        EXPECT_EQ(FromCp932(ToCp932(reduced).value()).value(), reduced);
    }
}

TEST(Cp932, CharCodesHoldOneSlotPerCharacter)
{
    const auto codes = ToCharCodes("A山ｼ").value();
    ASSERT_EQ(codes.size(), 3U);
    EXPECT_EQ(codes[0], 0x41);
    EXPECT_EQ(static_cast<std::uint16_t>(codes[1]), 0x8E52);
    EXPECT_LT(codes[1], 0); // a double-byte code is negative as a signed 16-bit value
    EXPECT_EQ(codes[2], 0xBC);
    const std::int16_t stored[] = {codes[0], codes[1], codes[2], 0, 0x41};
    EXPECT_EQ(FromCharCodes(stored).value(), "A山ｼ");
}
