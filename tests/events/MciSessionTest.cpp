#include "events/MciSession.h"

#include "events/FakeSoundLink.h"
#include "events/MciErrors.h"

#include <gtest/gtest.h>

namespace kalvora::test {
namespace {

struct Session {
    FakeSoundLink link;
    std::vector<std::string> reports;
    MciSession mci{link, [this](const std::string& text) { reports.push_back(text); }};
    std::uint32_t Send(const std::string& command, std::string* text = nullptr)
    {
        return mci.SendString(command, text);
    }
};

TEST(MciSession, ParsesTheDesignsStringsWithoutRegardToCase)
{
    Session s;
    s.link.answer = [](const std::string& line) {
        return line.rfind("STATUS", 0) == 0 ? std::string("OK playing") : std::string();
    };
    std::string text;
    ASSERT_EQ(s.Send("OPEN \"/a b/x.WAV\" TYPE WAVEAUDIO ALIAS WAVE BUFFER 9 WAIT", &text), 0u);
    EXPECT_EQ(text, "1");
    EXPECT_EQ(s.Send("Play WAVE FROM 1 "), 0u);
    EXPECT_EQ(s.Send("STATUS wave mode WAIT", &text), 0u);
    EXPECT_EQ(text, "playing");
    EXPECT_EQ(s.Send("CLOSE WAVE  WAIT"), 0u);
    ASSERT_EQ(s.Send("OPEN \"/m.mid\" type sequencer alias MIDI"), 0u);
    EXPECT_EQ(s.Send("SET MIDI TIME FORMAT SONG POINTER"), 0u);
    EXPECT_EQ(s.Send("PLAY midi FROM 0"), 0u);
    ASSERT_EQ(s.Send("OPEN CDAUDIO WAIT"), 0u);
    EXPECT_EQ(s.Send("SET CDAUDIO TIME ForMAT TMSF"), 0u);
    EXPECT_EQ(s.Send("Play CDAUDIO From 02 TO 6"), 0u);
    EXPECT_EQ(s.Send("Stop cdaudio  WAIT"), 0u);
    EXPECT_EQ(s.Send("close all"), 0u);
    EXPECT_EQ(s.link.lines, (std::vector<std::string>{
                                "OPEN wave waveaudio /a%20b/x.WAV",
                                "PLAY wave milliseconds 1 -",
                                "STATUS wave mode",
                                "CLOSE wave",
                                "OPEN midi sequencer /m.mid",
                                "PLAY midi song%20pointer 0 -",
                                "OPEN cdaudio cdaudio -",
                                "PLAY cdaudio tmsf 02 6",
                                "STOP cdaudio",
                                "CLOSE cdaudio",
                                "CLOSE midi",
                            }));
    EXPECT_TRUE(s.reports.empty());
}

TEST(MciSession, AnswersLocallyWhatNeedsNoDevice)
{
    Session s;
    ASSERT_EQ(s.Send("open cdaudio"), 0u);
    s.link.lines.clear();
    std::string text;
    EXPECT_EQ(s.Send("capability cdaudio can eject", &text), 0u);
    EXPECT_EQ(text, "true");
    EXPECT_EQ(s.Send("CAPABILITY CDAUDIO CAN record", &text), 0u);
    EXPECT_EQ(text, "false");
    EXPECT_EQ(s.Send("status cdaudio time format", &text), 0u);
    EXPECT_EQ(text, "msf");
    EXPECT_EQ(s.Send("cue cdaudio output"), 0u);
    EXPECT_TRUE(s.link.lines.empty());
}

TEST(MciSession, ErrorCodesOfOurOwnTable)
{
    struct Case {
        const char* command;
        std::uint32_t code;
    } cases[] = {
        {"", MciError::MissingCommandString},
        {"open \"/x.wav", MciError::NoClosingQuote},
        {"dance wave", MciError::UnrecognizedCommand},
        {"close nothing", MciError::InvalidDeviceName},
        {"play", MciError::MissingParameter},
        {"open /x.ogg", MciError::DeviceTypeRequired},
        {"open /x.wav type tape", MciError::InvalidDeviceName},
        {"open /x.wav type waveaudio colour red", MciError::UnrecognizedKeyword},
        {"open \"/y.wav\" alias W", MciError::DuplicateAlias},
        {"set w time format tmsf", MciError::BadTimeFormat},
        {"set w door open", MciError::UnsupportedFunction},
        {"record w", MciError::UnsupportedFunction},
        {"status w colour", MciError::UnrecognizedKeyword},
        {"play w sideways", MciError::UnrecognizedKeyword},
    };
    Session s;
    ASSERT_EQ(s.Send("open \"/x.wav\" alias w"), 0u);
    for (const Case& c : cases) {
        std::string text = "left over";
        EXPECT_EQ(s.Send(c.command, &text), c.code) << c.command;
        EXPECT_EQ(text, "") << c.command;
        std::string description;
        EXPECT_TRUE(s.mci.GetErrorString(c.code, description)) << c.code;
        EXPECT_FALSE(description.empty());
    }
    std::string unknown;
    EXPECT_FALSE(s.mci.GetErrorString(9999, unknown));
}

TEST(MciSession, TheHelpersErrorsAreReturnedAndAFailedOpenLeavesNoAlias)
{
    Session s;
    s.link.answer = [](const std::string& line) {
        return line.rfind("OPEN", 0) == 0 ? std::string("ERR 275") : std::string();
    };
    EXPECT_EQ(s.Send("open \"/missing.wav\" type waveaudio alias wave"), MciError::FileNotFound);
    EXPECT_FALSE(s.mci.IsOpen("WAVE"));
    std::string text;
    EXPECT_EQ(s.Send("status wave mode", &text), MciError::InvalidDeviceName);
    EXPECT_TRUE(s.reports.empty()); // a missing file is the event's own business
}

TEST(MciSession, NoAudioOutputIsReportedOnce)
{
    Session s;
    s.link.answer = [](const std::string&) { return std::string("ERR 512"); };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.Send("open \"/x.wav\" alias w"), MciError::NoAudioOutput);
    ASSERT_EQ(s.reports.size(), 1u);
    EXPECT_EQ(s.reports[0], MciErrorText(MciError::NoAudioOutput));
}

TEST(MciSession, AFailedHelperIsOneReportAndClosesEveryAlias)
{
    struct Case {
        int failure;
        std::uint32_t code;
    } cases[] = {{kLinkCannotStart, MciError::CannotLoadDriver},
                 {kLinkDied, MciError::Driver},
                 {kLinkTimedOut, MciError::Timeout}};
    for (const Case& c : cases) {
        Session s;
        ASSERT_EQ(s.Send("open \"/m.mid\" alias midi"), 0u);
        s.link.failure = c.failure;
        std::string text = "x";
        EXPECT_EQ(s.Send("status midi mode", &text), c.code);
        EXPECT_EQ(text, "");
        EXPECT_FALSE(s.mci.IsOpen("midi"));
        EXPECT_EQ(s.Send("open \"/m.mid\" alias midi"), c.code);
        EXPECT_EQ(s.reports, (std::vector<std::string>{MciErrorText(c.code)}));
    }
}

TEST(MciSession, WaitHoldsThePlayOnlyUntilTheTimeOut)
{
    Session s;
    int asked = 0;
    s.link.answer = [&](const std::string& line) {
        if (line.rfind("STATUS", 0) == 0 && ++asked >= 3)
            return std::string("OK stopped");
        return line.rfind("STATUS", 0) == 0 ? std::string("OK playing") : std::string();
    };
    ASSERT_EQ(s.Send("open \"/x.wav\" alias w"), 0u);
    EXPECT_EQ(s.Send("play w wait"), 0u);
    EXPECT_EQ(asked, 3); // polled until the device stopped
    // A device that never stops: the wait gives up, and the call still returns.
    asked = -1000000;
    EXPECT_EQ(s.Send("play w wait"), 0u);
    EXPECT_LT(asked, 0);
}

TEST(MciSession, PlayOnceNeedsNoAlias)
{
    Session s;
    s.mci.PlayOnce("/a b;c.wav");
    EXPECT_EQ(s.link.lines, (std::vector<std::string>{"ONCE /a%20b;c.wav"}));
}

} // namespace
} // namespace kalvora::test
