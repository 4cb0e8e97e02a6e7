#include "events/MciSoundPlayer.h"

#include "events/EventTable.h"
#include "events/FakeSoundLink.h"
#include "events/MciSession.h"
#include "events/TimeEvents.h"
#include "platform/TimerService.h"

#include <gtest/gtest.h>

namespace kalvora::test {
namespace {

class RecordingTimers final : public TimerService {
public:
    std::vector<std::string> calls;
    void Start(int timer, int ms) override
    {
        calls.push_back(std::to_string(timer) + " on " + std::to_string(ms));
    }
    void Stop(int timer) override { calls.push_back(std::to_string(timer) + " off"); }
};

// The command strings as the session receives them.
class Spy final : public MciStrings {
public:
    explicit Spy(MciStrings& inner) : m_inner(inner) {}
    std::vector<std::string> sent;
    std::uint32_t SendString(const std::string& command, std::string* text) override
    {
        sent.push_back(command);
        return m_inner.SendString(command, text);
    }
    bool GetErrorString(std::uint32_t code, std::string& text) override
    {
        return m_inner.GetErrorString(code, text);
    }

private:
    MciStrings& m_inner;
};

struct Player {
    FakeSoundLink link;
    MciSession session{link, {}};
    Spy spy{session};
    RecordingTimers timers;
    std::vector<std::string> side;
    MciSoundPlayer player{spy, timers,
                          [this](const std::string& path) { side.push_back("once " + path); },
                          [this](int count) { side.push_back("beep " + std::to_string(count)); }};
};

TEST(StopTimers, ATimedWaveIsClosedAfterItsLengthAndTheTimerStaysOff)
{
    Player p;
    PlayEventSound(p.player, "Wave 010 /w.wav");
    EXPECT_EQ(p.spy.sent, (std::vector<std::string>{
                              "CLOSE WAVE ",
                              "OPEN \"/w.wav\" TYPE WAVEAUDIO ALIAS WAVE BUFFER 9",
                              "Play WAVE FROM 1 ",
                          }));
    EXPECT_EQ(p.timers.calls, (std::vector<std::string>{"0 off", "0 on 10000"}));
    p.spy.sent.clear();
    p.player.Elapse(MciSoundPlayer::kWave);
    EXPECT_EQ(p.spy.sent, (std::vector<std::string>{"CLOSE WAVE  WAIT"}));
    EXPECT_FALSE(p.player.TimerEnabled(MciSoundPlayer::kWave));
    EXPECT_FALSE(p.session.IsOpen("wave"));
    EXPECT_EQ(p.link.lines.back(), "CLOSE wave");
}

TEST(StopTimers, AnUnlimitedWaveSendsNoCommand)
{
    Player p;
    PlayEventSound(p.player, "Wave 000 /w.wav");
    EXPECT_TRUE(p.spy.sent.empty());
    EXPECT_EQ(p.side, (std::vector<std::string>{"once /w.wav"}));
}

TEST(StopTimers, AnUnlimitedMidiIsPolledUntilStoppedThenClosed)
{
    Player p;
    std::string mode = "playing";
    p.link.answer = [&](const std::string& line) {
        return line.rfind("STATUS", 0) == 0 ? "OK " + mode : std::string();
    };
    PlayEventSound(p.player, "MIDI 000 /m.mid");
    EXPECT_EQ(p.timers.calls.back(), "1 on 1000");
    p.spy.sent.clear();
    p.player.Elapse(MciSoundPlayer::kMidi);
    p.player.Elapse(MciSoundPlayer::kMidi);
    EXPECT_TRUE(p.player.TimerEnabled(MciSoundPlayer::kMidi));
    mode = "stopped";
    p.player.Elapse(MciSoundPlayer::kMidi);
    EXPECT_EQ(p.spy.sent,
              (std::vector<std::string>{"STATUS MIDI mode WAIT", "STATUS MIDI mode WAIT",
                                        "STATUS MIDI mode WAIT", "CLOSE MIDI WAIT"}));
    EXPECT_FALSE(p.player.TimerEnabled(MciSoundPlayer::kMidi));
}

TEST(StopTimers, AFailedOpenOrADeviceErrorCountsAsStopped)
{
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> answer;
        int linkFailure;
    } cases[] = {
        {"missing file",
         [](const std::string& l) { return l.rfind("OPEN", 0) == 0 ? "ERR 275" : ""; }, 0},
        {"no synthesiser",
         [](const std::string& l) { return l.rfind("OPEN", 0) == 0 ? "ERR 266" : ""; }, 0},
        {"error on status",
         [](const std::string& l) { return l.rfind("STATUS", 0) == 0 ? "ERR 278" : ""; }, 0},
        {"empty status",
         [](const std::string& l) { return l.rfind("STATUS", 0) == 0 ? "OK " : ""; }, 0},
        {"helper gone", {}, kLinkDied},
    };
    for (const Case& c : cases) {
        Player p;
        p.link.answer = c.answer;
        PlayEventSound(p.player, "MIDI 000 /m.mid");
        p.link.failure = c.linkFailure;
        p.player.Elapse(MciSoundPlayer::kMidi);
        EXPECT_FALSE(p.player.TimerEnabled(MciSoundPlayer::kMidi)) << c.name;
        EXPECT_EQ(p.timers.calls.back(), "1 off") << c.name;
        EXPECT_FALSE(p.session.IsOpen("midi")) << c.name;
    }
}

TEST(StopTimers, ACdRangeAsksForTheTrackAfterTheLastAndTheTimerStopsTheDisc)
{
    Player p;
    PlayEventSound(p.player, "CD 005 0105");
    EXPECT_EQ(p.spy.sent, (std::vector<std::string>{"OPEN CDAUDIO", "SET CDAUDIO TIME ForMAT TMSF",
                                                    "Play CDAUDIO From 01 TO 6", "CLOSE CDAUDIO"}));
    EXPECT_EQ(p.timers.calls, (std::vector<std::string>{"2 off", "2 on 5000"}));
    p.spy.sent.clear();
    p.player.Elapse(MciSoundPlayer::kCd);
    EXPECT_EQ(p.spy.sent,
              (std::vector<std::string>{"OPEN CDAUDIO WAIT", "SET CDAUDIO TIME ForMAT TMSF WAIT",
                                        "Stop CDAUDIO  WAIT", "CLOSE CDAUDIO WAIT"}));
    EXPECT_FALSE(p.player.TimerEnabled(MciSoundPlayer::kCd));
}

TEST(StopTimers, TheTrackAfterTheLargestLastTrackIsCountedWide)
{
    Player p;
    PlayEventSound(p.player, "CD 000 012147483647");
    ASSERT_EQ(p.spy.sent.size(), 4U);
    EXPECT_EQ(p.spy.sent[2], "Play CDAUDIO From 01 TO 2147483648");
}

TEST(StopTimers, BeepsGoToTheBellAndAnUnknownTagDoesNothing)
{
    Player p;
    PlayEventSound(p.player, "Beep 3");
    EXPECT_EQ(p.side, (std::vector<std::string>{"beep 3"}));
    p.player.StartStopTimer("wave", "Later", 1000);
    p.player.Elapse(MciSoundPlayer::kWave);
    EXPECT_TRUE(p.spy.sent.empty());
    EXPECT_TRUE(p.player.TimerEnabled(MciSoundPlayer::kWave));
}

} // namespace
} // namespace kalvora::test
