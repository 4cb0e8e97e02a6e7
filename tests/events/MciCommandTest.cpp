#include "events/MciCommand.h"

#include <gtest/gtest.h>

#include <vector>

namespace kalvora::test {
namespace {

// Records the strings sent and answers with a fixed text and code.
class RecordingMci final : public MciStrings {
public:
    std::vector<std::string> sent;
    std::string answer = "stopped";
    std::uint32_t code = 0;
    std::uint32_t SendString(const std::string& command, std::string* text) override
    {
        sent.push_back(command + (text ? "" : " <no buffer>"));
        if (text)
            *text = answer;
        return code;
    }
    bool GetErrorString(std::uint32_t c, std::string& text) override
    {
        text = c == 275 ? "missing file" : "";
        return !text.empty();
    }
};

TEST(MciCommand, SendsTheDesignsStringsExactly)
{
    struct Case {
        const char *device, *command, *arg;
        int wait;
        std::vector<std::string> sent;
    } cases[] = {
        {"wave",
         "open",
         "/a b.wav",
         -1,
         {"OPEN \"/a b.wav\" TYPE WAVEAUDIO ALIAS WAVE BUFFER 9 WAIT"}},
        {"Wave", "Close", "", -1, {"CLOSE WAVE  WAIT"}},
        {"WAVE", "close", "", 0, {"CLOSE WAVE "}},
        {"wave", "play", "", 0, {"Play WAVE FROM 1 "}},
        {"wave", "record", "x", 0, {"RECORD WAVE x"}},
        {"wave", "save", "x", 0, {"SAVE WAVE x"}},
        {"wave", "ready", "x", 0, {"CUE WAVE x"}},
        {"wave", "pause", "", -1, {"Pause WAVE WAIT"}},
        {"wave", "resume", "", 0, {"Resume WAVE"}},
        {"wave", "set", "time format ms", 0, {"SET WAVE time format ms"}},
        {"wave", "status", "mode", -1, {"STATUS WAVE mode WAIT"}},
        {"midi",
         "open",
         "/m.mid",
         0,
         {"OPEN \"/m.mid\" type sequencer alias MIDI",
          "SET MIDI TIME FORMAT SONG POINTER <no buffer>"}},
        {"midi",
         "open",
         "/m.mid",
         -1,
         {"OPEN \"/m.mid\" type sequencer alias MIDI WAIT",
          "SET MIDI TIME FORMAT SONG POINTER WAIT <no buffer>"}},
        {"midi", "play", "", 0, {"PLAY MIDI FROM 0"}},
        {"midi", "close", "", -1, {"CLOSE MIDI WAIT"}},
        {"midi", "pause", "", 0, {"Pause MIDI"}},
        {"midi", "resume", "", 0, {"Play MIDI"}},
        {"midi", "status", "mode", -1, {"STATUS MIDI mode WAIT"}},
        {"cd", "open", "", 0, {"OPEN CDAUDIO", "SET CDAUDIO TIME ForMAT TMSF <no buffer>"}},
        {"cd", "close", "", -1, {"CLOSE CDAUDIO WAIT"}},
        {"CD", "play", "From 01 TO 6", 0, {"Play CDAUDIO From 01 TO 6"}},
        {"cd", "stop", "", -1, {"Stop CDAUDIO  WAIT"}},
        {"cd", "pause", "", 0, {"Pause CDAUDIO"}},
        {"cd", "resume", "", 0, {"Resume CDAUDIO"}},
        {"cd", "seek", "3", 0, {"SEEK CDAUDIO TO 3"}},
        {"cd", "door open", "", 0, {"SET CDAUDIO DoOR OPEN"}},
        {"cd", "door close", "", 0, {"SET CDAUDIO DoOR CLOSED"}},
        {"cd", "can", "eject", 0, {"CAPABILITY CDAUDIO CAN eject"}},
        {"cd", "status", "mode", 0, {"STATUS CDAUDIO mode"}},
        {"call", "play x from 1", "", -1, {"play x from 1"}},
        // Words not in the tables send nothing: the wave and MIDI devices have no "stop".
        {"wave", "stop", "", -1, {}},
        {"midi", "stop", "", -1, {}},
        {"midi", "seek", "", -1, {}},
        {"tape", "play", "", -1, {}},
    };
    for (const Case& c : cases) {
        RecordingMci mci;
        std::string text = "old";
        const auto result = MciCommand(mci, c.device, c.command, c.arg, text, c.wait);
        EXPECT_EQ(mci.sent, c.sent) << c.device << " " << c.command;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(text, c.sent.empty() ? "old" : "STOPPED") << c.device << " " << c.command;
    }
}

TEST(MciCommand, ReturnsTheCodeOfTheFirstStringAndUpperCaseText)
{
    RecordingMci mci;
    mci.code = 275;
    mci.answer = std::string("playing\0junk", 12);
    std::string text;
    EXPECT_EQ(MciCommand(mci, "midi", "open", "/m.mid", text, 0), 275);
    EXPECT_EQ(text, "PLAYING");
}

TEST(MciCommand, ErrorFetchesTheTextOfTheCode)
{
    RecordingMci mci;
    std::string text;
    EXPECT_EQ(MciCommand(mci, "Error", "275", "", text, 0), 1);
    EXPECT_EQ(text, "MISSING FILE");
    EXPECT_EQ(MciCommand(mci, "error", "9", "", text, 0), 0);
    EXPECT_TRUE(mci.sent.empty());
}

} // namespace
} // namespace kalvora::test
