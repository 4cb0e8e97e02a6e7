// Each device played for real through the helper into a private sound server, and measured.
#include "events/MciErrors.h"
#include "events/MciSession.h"
#include "events/MciSoundPlayer.h"
#include "events/TimeEvents.h"
#include "platform/qt/QtTimerService.h"
#include "platform/qt/SoundHelperLink.h"
#include "support/Files.h"
#include "support/PrivateSoundServer.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace kalvora::test {
namespace {

constexpr int kRate = 44100;

void PutLe(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Stereo 16-bit samples of sine tones, one after the other: {frequency, seconds}.
std::string Tones(const std::vector<std::pair<double, double>>& tones)
{
    std::string pcm;
    for (const auto& [frequency, seconds] : tones) {
        const auto count = static_cast<int>(seconds * kRate);
        for (int i = 0; i < count; ++i) {
            const auto v = static_cast<std::int16_t>(
                std::lround(0.5 * 32767 * std::sin(2 * M_PI * frequency * i / kRate)));
            PutLe(pcm, static_cast<std::uint16_t>(v), 2);
            PutLe(pcm, static_cast<std::uint16_t>(v), 2);
        }
    }
    return pcm;
}

std::string Wave(double seconds)
{
    const std::string pcm = Tones({{440, seconds}});
    std::string out = "RIFF";
    PutLe(out, static_cast<std::uint32_t>(36 + pcm.size()), 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, 2, 2);
    PutLe(out, kRate, 4);
    PutLe(out, kRate * 4, 4);
    PutLe(out, 4, 2);
    PutLe(out, 16, 2);
    out += "data";
    PutLe(out, static_cast<std::uint32_t>(pcm.size()), 4);
    return out + pcm;
}

// A format-0 file: two quarter notes at 120 beats a minute, one second.
std::string Midi()
{
    std::string track;
    for (const int note : {60, 67}) {
        track += std::string("\x00\x90", 2) + static_cast<char>(note) + '\x64';
        track += std::string("\x83\x60\x80", 3) + static_cast<char>(note) + '\x40'; // 480 ticks
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string out = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14) + "MTrk";
    PutLe(out, 0, 0);
    for (int i = 3; i >= 0; --i)
        out += static_cast<char>((track.size() >> (8 * i)) & 0xFF);
    return out + track;
}

class RealSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.Ready())
            GTEST_SKIP() << "no private sound server: " << server.Problem();
        for (const std::string& pair : server.Environment()) {
            const auto eq = pair.find('=');
            ::setenv(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str(), 1);
        }
        ::setenv("KALVORA_SOUND_LINGER_MS", "300", 1);
        ::setenv("KALVORA_CD_DEVICE", (folder / "disc.cue").c_str(), 1);
        ASSERT_TRUE(server.StartCapture());
    }

    // Plays until the recording has sounded and then stayed quiet for a second.
    SoundSpan PlayedSpan(double level)
    {
        SoundSpan span;
        for (int i = 0; i < 1000; ++i) {
            QTest::qWait(20);
            const auto samples = server.Samples();
            span = MeasureSound(samples, level);
            const double recorded = double(samples.size()) / 2 / kRate;
            if (span.firstSecond >= 0 && recorded - span.lastSecond > 1.0)
                break;
        }
        captured = server.Samples();
        return span;
    }

    PrivateSoundServer server;
    TempFolder folder;
    std::vector<std::string> reports;
    SoundHelperLink link{QStringLiteral(KALVO_SOUND_PATH), [this] { reports.push_back("died"); },
                         [this](const std::string& line) { session.HelperNotice(line); }};
    MciSession session{link, [this](const std::string& text) { reports.push_back(text); }};
    std::unique_ptr<MciSoundPlayer> player;
    QtTimerService timers{[this](int timer) { player->Elapse(timer); }};
    std::vector<std::int16_t> captured;

    void MakePlayer()
    {
        player = std::make_unique<MciSoundPlayer>(
            session, timers, [this](const std::string& path) { session.PlayOnce(path); },
            [](int) {});
    }
};

TEST_F(RealSound, ALimitedWaveSoundsForItsLengthAndThenStops)
{
    WriteBytes(folder / "long tone.wav", Wave(6));
    MakePlayer();
    PlayEventSound(*player, "Wave 001 " + (folder / "long tone.wav"));
    const SoundSpan span = PlayedSpan(0.1);
    EXPECT_FALSE(player->TimerEnabled(MciSoundPlayer::kWave));
    EXPECT_GT(span.soundingSeconds, 0.5);
    EXPECT_LT(span.soundingSeconds, 4.5); // the file would go on for six
    EXPECT_TRUE(reports.empty());
}

TEST_F(RealSound, AnUnlimitedWavePlaysToItsEnd)
{
    WriteBytes(folder / "tone.wav", Wave(1.5));
    MakePlayer();
    PlayEventSound(*player, "Wave 000 " + (folder / "tone.wav"));
    const SoundSpan span = PlayedSpan(0.1);
    EXPECT_GT(span.soundingSeconds, 1.2);
    EXPECT_LT(span.soundingSeconds, 1.8);
    EXPECT_TRUE(reports.empty());
}

// Files that are no sound: the helper answers in time at every step, so the user hears that
// the file cannot be played and never that the helper does not answer.
TEST_F(RealSound, AFileThatIsNoSoundIsToldAsSuchAndTheHelperKeepsAnswering)
{
    std::string noise;
    for (int i = 0; i < 5000; ++i)
        noise += static_cast<char>((i * 7919 + 13) % 251);
    struct Case {
        const char* name;
        std::string bytes;
        const char* event;
    } cases[] = {
        {"noise.wav", noise, "Wave 001 "},
        {"header only.wav", Wave(1).substr(0, 30), "Wave 001 "},
        {"text.wav", "not a sound\n", "Wave 000 "},
        {"noise.mid", noise, "MIDI 000 "},
    };
    MakePlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        WriteBytes(folder / c.name, c.bytes);
        PlayEventSound(*player, c.event + (folder / c.name));
        const std::string told = "サウンドファイル「" + (folder / c.name) + "」を再生できません。";
        const auto busy = [&] {
            return player->TimerEnabled(MciSoundPlayer::kWave) ||
                   player->TimerEnabled(MciSoundPlayer::kMidi);
        };
        for (int i = 0; i < 150 && (reports.empty() || busy()); ++i)
            QTest::qWait(20);
        QTest::qWait(200);
        EXPECT_FALSE(busy());
        EXPECT_FALSE(session.IsOpen("wave"));
        EXPECT_FALSE(session.IsOpen("midi"));
        EXPECT_EQ(reports, std::vector<std::string>{told});
    }
    // The same helper still plays a sound file.
    reports.clear();
    WriteBytes(folder / "tone.wav", Wave(1));
    PlayEventSound(*player, "Wave 000 " + (folder / "tone.wav"));
    EXPECT_GT(PlayedSpan(0.1).soundingSeconds, 0.7);
    EXPECT_TRUE(reports.empty());
}

TEST_F(RealSound, ARangeOfCdTracksPlaysExactlyThoseTracks)
{
    // 440, 660 and 880 Hz, one second each.
    WriteBytes(folder / "disc.bin", Tones({{440, 1}, {660, 1}, {880, 1}}));
    WriteBytes(folder / "disc.cue", "FILE \"disc.bin\" BINARY\n"
                                    "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                    "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n"
                                    "  TRACK 03 AUDIO\n    INDEX 01 00:02:00\n");
    struct Case {
        const char* event;
        std::vector<double> frequencies;
    } cases[] = {
        {"CD 000 0203", {660, 880}}, // ends with the disc's last track: "TO 4"
        {"CD 000 0101", {440}},
    };
    for (const Case& c : cases) {
        server.StopCapture();
        ASSERT_TRUE(server.StartCapture());
        MakePlayer();
        PlayEventSound(*player, c.event);
        const SoundSpan span = PlayedSpan(0.1);
        ASSERT_GE(span.firstSecond, 0) << c.event;
        const double tracks = double(c.frequencies.size());
        EXPECT_NEAR(span.soundingSeconds, tracks, 0.25) << c.event;
        for (std::size_t i = 0; i < c.frequencies.size(); ++i) {
            const double from = span.firstSecond + double(i) + 0.2;
            EXPECT_NEAR(RoughFrequency(captured, from, from + 0.6), c.frequencies[i], 25)
                << c.event << " track " << i;
        }
    }
    EXPECT_TRUE(reports.empty());
}

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(RealSound, AMidiFilePlaysAndNothingIsLeftRunningOnceItEnds)
{
    WriteBytes(folder / "song.mid", Midi());
    MakePlayer();
    PlayEventSound(*player, "MIDI 000 " + (folder / "song.mid"));
    for (int i = 0; i < 1500 && player->TimerEnabled(MciSoundPlayer::kMidi); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(player->TimerEnabled(MciSoundPlayer::kMidi));
    EXPECT_FALSE(session.IsOpen("midi"));
    server.StopCapture();
    const SoundSpan span = MeasureSound(server.Samples(), 0.002);
    EXPECT_GT(span.soundingSeconds, 0.5);
    // Once closed, the recorder's side asks nothing more: its CPU time stands still.
    const double before = CpuSeconds();
    QTest::qWait(1500);
    EXPECT_LT(CpuSeconds() - before, 0.2);
    EXPECT_TRUE(reports.empty());
}

TEST(SoundHelper, WithoutASoundServerItIsToldOnceAndNothingPlaysOrPolls)
{
    TempFolder folder;
    WriteBytes(folder / "tone.wav", Wave(1));
    WriteBytes(folder / "song.mid", Midi());
    ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + (folder / "no-server")).c_str(), 1);
    std::vector<std::string> reports;
    SoundHelperLink link{QStringLiteral(KALVO_SOUND_PATH), [] {}};
    MciSession session{link, [&](const std::string& text) { reports.push_back(text); }};
    std::unique_ptr<MciSoundPlayer> player;
    QtTimerService timers{[&](int timer) { player->Elapse(timer); }};
    player = std::make_unique<MciSoundPlayer>(
        session, timers, [&](const std::string& path) { session.PlayOnce(path); }, [](int) {});
    PlayEventSound(*player, "Wave 002 " + (folder / "tone.wav"));
    PlayEventSound(*player, "MIDI 000 " + (folder / "song.mid"));
    // The MIDI poll finds no device and stops at its first tick instead of asking for ever.
    for (int i = 0; i < 500 && player->TimerEnabled(MciSoundPlayer::kMidi); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(player->TimerEnabled(MciSoundPlayer::kMidi));
    EXPECT_FALSE(session.IsOpen("wave"));
    EXPECT_FALSE(session.IsOpen("midi"));
    EXPECT_EQ(reports, (std::vector<std::string>{MciErrorText(MciError::NoAudioOutput)}));
}

TEST(SoundHelper, AHelperThatCannotStartOrDiesIsOneReport)
{
    TempFolder folder;
    WriteBytes(folder / "dies", "#!/bin/sh\nread line\nexit 3\n");
    ::chmod((folder / "dies").c_str(), 0755);
    struct Case {
        std::string program;
        std::uint32_t code;
    } cases[] = {{folder / "missing", 266}, {folder / "dies", 278}};
    for (const Case& c : cases) {
        std::vector<std::string> reports;
        SoundHelperLink link{QString::fromStdString(c.program), [] {}};
        MciSession session{link, [&](const std::string& text) { reports.push_back(text); }};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(session.SendString("open \"/x.wav\" alias w", nullptr), c.code) << c.program;
        EXPECT_EQ(reports.size(), 1u) << c.program;
    }
}

} // namespace
} // namespace kalvora::test
