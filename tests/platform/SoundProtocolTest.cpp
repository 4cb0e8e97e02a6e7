#include "platform/SoundProtocol.h"

#include <gtest/gtest.h>

namespace kalvora::test {
namespace {

TEST(SoundProtocol, FieldsSurviveBlanksPercentsAndLineBreaks)
{
    for (const std::string text : {"/a b/c;d.wav", "100%", "a\nb\rc", "-", "-x", "日本語.mid"}) {
        const std::string field = EncodeField(text);
        EXPECT_EQ(field.find_first_of(" \r\n"), std::string::npos) << text;
        EXPECT_NE(field, "-") << text;
        EXPECT_EQ(DecodeField(field), text);
    }
    EXPECT_EQ(EncodeField(""), "-");
    EXPECT_EQ(DecodeField("-"), "");
    EXPECT_EQ(SplitFields("  PLAY  cd tmsf "), (std::vector<std::string>{"PLAY", "cd", "tmsf"}));
}

TEST(SoundProtocol, CdRangesInTrackMinuteSecondFrame)
{
    // Three tracks of 3, 2 and 1 seconds.
    const std::vector<DiscTrack> disc = {{0, 225}, {225, 150}, {375, 75}};
    struct Case {
        const char *from, *to;
        std::int64_t begin, end;
    } cases[] = {
        {"1", "2", 0, 225},
        {"2", "3", 225, 375},
        {"2", "4", 225, 450},   // the track after the last: to the end of the disc
        {"3", "99", 375, 450},  // and far beyond it too
        {"1", nullptr, 0, 450}, // no TO: to the end
        {"1:00:01:00", "1:00:02:00", 75, 150},
        {"2:00:00:10", "3", 235, 375},
    };
    for (const Case& c : cases) {
        const auto range =
            CdPlayRange(disc, ParseTmsf(c.from), c.to ? ParseTmsf(c.to) : std::optional<Tmsf>{});
        ASSERT_TRUE(range) << c.from;
        EXPECT_EQ(range->begin, c.begin) << c.from << " " << (c.to ? c.to : "");
        EXPECT_EQ(range->end, c.end) << c.from << " " << (c.to ? c.to : "");
    }
    EXPECT_FALSE(CdPlayRange(disc, ParseTmsf("4"), std::nullopt));   // no such track
    EXPECT_FALSE(CdPlayRange(disc, ParseTmsf("2"), ParseTmsf("1"))); // empty
    EXPECT_FALSE(CdPlayRange({}, ParseTmsf("1"), std::nullopt));
    EXPECT_FALSE(ParseTmsf("1:x"));
    EXPECT_FALSE(ParseTmsf(""));
}

} // namespace
} // namespace kalvora::test
