#include "events/EventTable.h"

#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace kalvora::test {
namespace {

TEST(EventKey, FormatsAndParsesEveryDayWordAndBothModes)
{
    for (int day = 0; day < 8; ++day) {
        for (const bool direct : {true, false}) {
            const EventKey key{direct, day, 7, 5};
            const std::string text = FormatEventKey(key);
            EXPECT_EQ(text,
                      std::string(direct ? "直接/" : "経過/") + kEventDayWords[day] + "/07:05");
            const EventKey back = ParseEventKey(text);
            EXPECT_EQ(back.direct, direct);
            EXPECT_EQ(back.day, day);
            EXPECT_EQ(back.hour, 7);
            EXPECT_EQ(back.minute, 5);
        }
    }
    EXPECT_EQ(ParseEventKey("直接/祝日/23:59").day, -1); // an unknown day leaves the list alone
    EXPECT_EQ(FormatEventKey({true, 0, 0, 0}), "直接/毎日/00:00");
}

TEST(EventSound, StoredFormsCharacterForCharacter)
{
    struct Case {
        EventSound sound;
        std::string stored;
    } cases[] = {
        {{SoundKind::Wave, 5, "/home/taro/a b.wav"}, "Wave 005 /home/taro/a b.wav"},
        {{SoundKind::Midi, 0, "/m.mid"}, "MIDI 000 /m.mid"},
        {{SoundKind::Midi, 3, "/音楽/歌.mid"}, "MIDI 003 /音楽/歌.mid"},
        {{SoundKind::Cd, 10, "", 3, 12}, "CD 010 0312"},
        {{SoundKind::Beep, 0, "", 1, 1, 8}, "Beep 8"},
        {{SoundKind::Beep, 0, "", 1, 1, 50}, "Beep 50"},
        {{SoundKind::Wave, 10, "  "}, ""}, // a file kind without a path stores no sound
        {{SoundKind::Midi, 10, ""}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatEventSound(c.sound), c.stored);
        if (c.stored.empty())
            continue;
        const EventSound back = ParseEventSound(c.stored);
        EXPECT_EQ(back.kind, c.sound.kind) << c.stored;
        if (c.sound.kind == SoundKind::Beep) {
            EXPECT_EQ(back.beeps, c.sound.beeps);
            continue;
        }
        EXPECT_EQ(back.seconds, c.sound.seconds) << c.stored;
        EXPECT_EQ(back.path, c.sound.path) << c.stored;
        if (c.sound.kind == SoundKind::Cd) {
            EXPECT_EQ(back.firstTrack, c.sound.firstTrack);
            EXPECT_EQ(back.lastTrack, c.sound.lastTrack);
        }
    }
}

TEST(EventSound, TracksAreClampedSoThatAStoredRangeAlwaysPlays)
{
    struct Case {
        int first, last;
        const char* stored;
    } cases[] = {
        {0, 0, "CD 000 0101"},     {0, 5, "CD 000 0105"},  {7, 3, "CD 000 0707"},
        {100, 120, "CD 000 9999"}, {99, 1, "CD 000 9999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatEventSound({SoundKind::Cd, 0, "", c.first, c.last}), c.stored)
            << c.first << "-" << c.last;
}

// Counted in characters, as the tick counts them when it plays the value.
TEST(EventSound, TheEditorReadsCharactersNotBytes)
{
    struct Case {
        const char* stored;
        SoundKind kind;
        int seconds;
        std::string path;
        int first, last, beeps;
    } cases[] = {
        {"Wave 0é5 /a.wav", SoundKind::Wave, 0, "/a.wav", 1, 1, 8},
        {"MIDI 12é /m.mid", SoundKind::Midi, 12, "/m.mid", 1, 1, 8},
        {"CD ０１０ 0312", SoundKind::Cd, 0, "", 3, 12, 8},
        {"ビープ音 12", SoundKind::Beep, 0, "", 1, 1, 12},
    };
    for (const Case& c : cases) {
        const EventSound sound = ParseEventSound(c.stored);
        EXPECT_EQ(sound.kind, c.kind) << c.stored;
        EXPECT_EQ(sound.seconds, c.seconds) << c.stored;
        EXPECT_EQ(sound.path, c.path) << c.stored;
        EXPECT_EQ(sound.firstTrack, c.first) << c.stored;
        EXPECT_EQ(sound.lastTrack, c.last) << c.stored;
        EXPECT_EQ(sound.beeps, c.beeps) << c.stored;
    }
}

TEST(EventSound, AnyOtherWordIsABeepFromTheSixthCharacter)
{
    EXPECT_EQ(ParseEventSound("Beep 12").beeps, 12);
    EXPECT_EQ(ParseEventSound("Bell 3").kind, SoundKind::Beep);
    EXPECT_EQ(ParseEventSound("Bell 3").beeps, 3);
}

TEST(EventMessage, LineBreaksAreStoredAsCrLfAndComeBackExactly)
{
    EXPECT_EQ(MessageToStored("a\nb\n"), "a\r\nb\r\n");
    EXPECT_EQ(MessageToStored("a\r\nb"), "a\r\nb"); // never doubled
    EXPECT_EQ(MessageFromStored("a\r\nb\r\n"), "a\nb\n");
    const std::string def = kDefaultEventMessage;
    EXPECT_EQ(def.substr(def.size() - 2), "\r\n");
    EXPECT_EQ(MessageToStored(MessageFromStored(def)), def);
}

TEST(EventEditor, NumberBoxesKeepDigitsAndTheirRange)
{
    struct Case {
        const char* typed;
        int min, max;
        const char* text;
        std::optional<int> scroll;
    } cases[] = {
        {"07", 0, 23, "7", 7},          {"99", 0, 23, "23", 23},
        {"", 1, 99, "0", std::nullopt}, {"0", 1, 50, "0", std::nullopt},
        {"1a2", 1, 99, "12", 12},       {"99999999999999", 1, 50, "50", 50},
    };
    for (const Case& c : cases) {
        const NumberBoxText box = RewriteNumberBox(c.typed, c.min, c.max);
        EXPECT_EQ(box.text, c.text) << c.typed;
        EXPECT_EQ(box.scroll, c.scroll) << c.typed;
    }
}

TEST(EventEditor, ChooserFiltersInTheFormOfAQtDialog)
{
    EXPECT_EQ(ChooserFilters("MCI Files(*.wav & *.mid)|*.wav;*.mid|Wave Files(*.wav)|*.wav|"
                             "MIDI Files(*.mid)|*.mid"),
              (std::vector<std::string>{"MCI Files(*.wav & *.mid) (*.wav *.mid)",
                                        "Wave Files(*.wav) (*.wav)", "MIDI Files(*.mid) (*.mid)",
                                        "全てのファイル(*.*) (*)"}));
    EXPECT_EQ(ChooserFilters(""), (std::vector<std::string>{"全てのファイル(*.*) (*)"}));
}

class EventTableTest : public ::testing::Test {
protected:
    TempFolder home;
    std::unique_ptr<SqliteSettingsStore> store = OpenStore(home / "Registry.db");
    EventTable table{*store, "Personal\\taro\\"};
};

TEST_F(EventTableTest, SavesWhatIsGivenDeletesTheRestAndListsKeysOnce)
{
    SaveSetting(*store, "Personal\\taro\\TimeSound", "直接/毎日/12:00", "Beep 3");
    SaveSetting(*store, "Personal\\taro\\TimeExecute", "直接/毎日/12:00", "/bin/true");
    // Only a message: the other two sections lose the key.
    table.Save("直接/毎日/12:00", {kDefaultEventMessage, "", "  "});
    table.Save("経過/月曜/01:30", {"", "CD 000 0102", ""});
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"直接/毎日/12:00", "経過/月曜/01:30"}));
    const TimeEvent first = table.Load("直接/毎日/12:00");
    EXPECT_EQ(first.message, kDefaultEventMessage);
    EXPECT_EQ(first.sound, "");
    EXPECT_EQ(first.program, "");
    EXPECT_TRUE(SettingKeys(*store, "Personal\\taro\\TimeSound") ==
                std::vector<std::string>{"経過/月曜/01:30"});
    table.Delete("経過/月曜/01:30");
    table.Delete("直接/毎日/12:00");
    EXPECT_TRUE(table.Keys().empty());
}

} // namespace
} // namespace kalvora::test
