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

TEST(SoundProtocol, RequestsAndAnswersAsEachSideTakesThem)
{
    using V = SoundVerb;
    struct Case {
        const char* line;
        SoundRequest request;
    } cases[] = {
        {"OPEN wave waveaudio /a%20b.wav", {V::Open, "wave", {"waveaudio", "/a b.wav"}}},
        {"OPEN cdaudio cdaudio -", {V::Open, "cdaudio", {"cdaudio", ""}}},
        {"PLAY cdaudio tmsf 1 4", {V::Play, "cdaudio", {"tmsf", "1", "4"}}},
        {"STATUS midi mode", {V::Query, "midi", {"mode"}}},
        {"SEEK cdaudio 2:00:01:10", {V::Seek, "cdaudio", {"2:00:01:10"}}},
        {"ONCE /t%25.wav", {V::Once, "/t%.wav", {}}},
        {"CLOSE wave now", {V::Close, "wave", {"now"}}}, // a close takes no count of fields
        {"OPEN wave waveaudio", {V::Other, "wave", {"waveaudio"}}},
        {"ONCE /a.wav x", {V::Other, "/a.wav", {"x"}}},
        {"play wave ms - -", {V::Other, "wave", {"ms", "", ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSoundRequest(c.line), c.request) << c.line;
    EXPECT_EQ(ParseSoundRequest("STOP"), std::nullopt);
    EXPECT_EQ(ParseSoundRequest("   "), std::nullopt);

    std::string text;
    EXPECT_EQ(ParseSoundAnswer(FormatSoundAnswer(0, "stopped"), &text), 0U);
    EXPECT_EQ(text, "stopped");
    EXPECT_EQ(ParseSoundAnswer(FormatSoundAnswer(SoundCode::FileNotFound), &text),
              SoundCode::FileNotFound);
    for (const char* broken : {"ERR", "ERR x", "ERR 0", "OKAY", "END wave", ""})
        EXPECT_EQ(ParseSoundAnswer(broken, nullptr), SoundCode::Driver) << broken;
    EXPECT_EQ(ClassifyHelperLine("BYE"), HelperLine::Bye);
    EXPECT_EQ(ClassifyHelperLine("OK 3"), HelperLine::Answer);
    EXPECT_EQ(ClassifyHelperLine("ERR 275"), HelperLine::Answer);
    EXPECT_EQ(ClassifyHelperLine("END wave"), HelperLine::Notice);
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
