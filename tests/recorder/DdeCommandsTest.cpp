#include "recorder/DdeCommands.h"
#include "recorder/PrepareStart.h"
#include "recorder/Startup.h"
#include "support/RecorderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

using namespace kalvora;
using namespace kalvora::test;

namespace {

bool HasStart(const std::vector<std::string>& lines, const std::string& start)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// The commands over a real program folder; waits are kept until the test runs them.
struct DdeWorld {
    void Poke(const std::string& text)
    {
        dde.Poke(text, [this] { ++answers; });
    }
    std::string PublicIni() const { return ReadBytes(world.home / "Public.ini"); }

    RecorderWorld world;
    std::vector<std::pair<int, std::function<void()>>> waits;
    std::vector<std::string> soundAtTerminate;
    std::vector<std::string> hostAtTerminate;
    int terminated = 0;
    int answers = 0;
    DdeCommands dde{
        world.rec(), world.host,
        [this](int ms, std::function<void()> then) { waits.emplace_back(ms, std::move(then)); },
        [this] {
            ++terminated;
            soundAtTerminate = world.sound.calls;
            hostAtTerminate = world.host.calls;
        }};
};

TickCounters SomeCounters()
{
    TickCounters t;
    t.SecondInTime = 86400;
    t.MinuteInTime = 86340;
    t.HourInTime = 82800;
    t.DayInTime = 3600;
    t.SystemInTime = 60;
    t.Save = {2024, 5, 25, 23, 59, 58};
    t.MinusSecond = -7;
    t.InputedPassWord = true;
    return t;
}

} // namespace

TEST(DdeCommands, CommandsAreComparedWithoutCase)
{
    for (const char* text : {"WritePublic", "writepublic", "WRITEPUBLIC"}) {
        DdeWorld w;
        w.world.state().Ticks.SecondInTime = 1234;
        w.Poke(text);
        EXPECT_EQ(w.answers, 1) << text;
        EXPECT_EQ(w.dde.Item(), "False") << text;
        EXPECT_NE(w.PublicIni().find("SecondInTime=1234"), std::string::npos) << text;
    }
}

TEST(DdeCommands, TheIdleTextAndAnEmptyPokeLeaveTheItemAsItIs)
{
    for (const char* text : {"PleaseMessage", ""}) {
        DdeWorld w;
        w.Poke(text);
        EXPECT_EQ(w.dde.Item(), "PleaseMessage");
        w.Poke("writepublic");
        w.Poke(text);
        EXPECT_EQ(w.dde.Item(), "False");
        EXPECT_EQ(w.answers, 3); // an ignored poke is answered at once
        EXPECT_FALSE(w.dde.Busy());
    }
}

TEST(DdeCommands, ATextThatIsNoCommandStillGivesFalse)
{
    for (const char* text : {"hello", "pleasemessage", "writepublic ", "system down"}) {
        DdeWorld w;
        w.Poke(text);
        EXPECT_EQ(w.dde.Item(), "False") << text;
        EXPECT_EQ(w.answers, 1) << text;
        EXPECT_FALSE(Exists(w.world.home / "Public.ini")) << text;
        EXPECT_EQ(w.terminated, 0) << text;
        EXPECT_TRUE(w.world.sound.calls.empty()) << text;
        EXPECT_TRUE(w.waits.empty()) << text;
    }
}

TEST(DdeCommands, WritePublicThenReadPublicHandsTheCountersOver)
{
    DdeWorld w;
    const TickCounters original = SomeCounters();
    w.world.state().Ticks = original;
    w.Poke("writepublic");
    w.world.state().Ticks = TickCounters{};

    w.Poke("readpublic");
    EXPECT_EQ(w.world.state().Ticks, original);
    EXPECT_EQ(w.dde.Item(), "False");
    EXPECT_TRUE(w.world.ui.messages.empty());
}

TEST(DdeCommands, FailedReadsAndWritesChangeNothingAndAreReported)
{
    struct Case {
        const char* file; // Public.ini as found; nullptr: no file
        const char* command;
        const char* told;
    } cases[] = {
        {nullptr, "readpublic", "Public.ini を読めません。"},
        {"[Public]\r\nSecondInTime=5\r\n", "readpublic", "Public.ini を読めません。"},
        {"[Public]\r\nSecondInTime=5\r\nInputedPassWord=maybe\r\n", "readpublic",
         "Public.ini を読めません。"},
        {nullptr, "writepublic", "Public.ini に書き込めません。"},
    };
    for (const auto& c : cases) {
        DdeWorld w;
        w.world.state().Ticks = SomeCounters();
        if (c.file != nullptr)
            WriteBytes(w.world.home / "Public.ini", c.file);
        if (std::string(c.command) == "writepublic")
            w.world.files.FailPaths("Public.ini");
        w.Poke(c.command);
        EXPECT_EQ(w.world.state().Ticks, SomeCounters()) << c.command;
        EXPECT_EQ(w.dde.Item(), "False");
        EXPECT_TRUE(HasStart(w.world.ui.messages, c.told)) << c.command;
        EXPECT_EQ(w.PublicIni(), c.file != nullptr ? c.file : "");
    }
}

TEST(DdeCommands, ReloadPublicWaitsThenReloadsBeforeItAnswers)
{
    DdeWorld w;
    StartMeasurement(w.world.rec(), w.world.host, PrepareStart(w.world.rec()).countersTakenOver);
    SystemRecord changed = w.world.state().CurrentSystem;
    changed.Time = 424242;
    ASSERT_TRUE(w.world.rec().registry.WriteSystem(changed));

    w.Poke("ReloadPublic");
    ASSERT_EQ(w.waits.size(), 1U);
    EXPECT_EQ(w.waits[0].first, 3000);
    EXPECT_EQ(w.answers, 0);
    EXPECT_TRUE(w.dde.Busy());
    EXPECT_EQ(w.dde.Item(), "ReloadPublic");
    EXPECT_NE(w.world.state().CurrentSystem.Time, 424242);

    // A poke while the command runs is not taken for a new command.
    w.Poke("writepublic");
    EXPECT_EQ(w.answers, 1);
    EXPECT_FALSE(Exists(w.world.home / "Public.ini"));
    EXPECT_EQ(w.dde.Item(), "ReloadPublic");

    w.waits[0].second();
    EXPECT_EQ(w.world.state().CurrentSystem.Time, 424242);
    EXPECT_EQ(w.answers, 2);
    EXPECT_EQ(w.dde.Item(), "False");
    EXPECT_FALSE(w.dde.Busy());
}

TEST(DdeCommands, AClosedConversationReturnsTheItemToIdleAfterTheRunningCommand)
{
    DdeWorld w;
    w.Poke("writepublic");
    w.dde.ConversationClosed();
    EXPECT_EQ(w.dde.Item(), "PleaseMessage");

    w.Poke("reloadpublic");
    w.dde.ConversationClosed();
    EXPECT_EQ(w.dde.Item(), "reloadpublic");
    ASSERT_EQ(w.waits.size(), 1U);
    w.waits[0].second();
    EXPECT_EQ(w.dde.Item(), "PleaseMessage");
    EXPECT_EQ(w.answers, 2);
}

TEST(DdeCommands, SystemDownClosesTheSoundAndEndsWithoutTheNormalEnd)
{
    DdeWorld w;
    StartMeasurement(w.world.rec(), w.world.host, PrepareStart(w.world.rec()).countersTakenOver);
    w.world.host.calls.clear();
    w.world.sound.calls.clear();

    w.Poke("SystemDown");
    EXPECT_EQ(w.terminated, 1);
    EXPECT_EQ(w.hostAtTerminate, std::vector<std::string>{"untray"});
    EXPECT_EQ(w.soundAtTerminate, (std::vector<std::string>{"wave close", "midi close"}));

    const auto pub = w.world.rec().registry.ReadPublicSystem();
    const auto system = w.world.rec().registry.ReadSystem();
    ASSERT_TRUE(pub && system);
    EXPECT_FALSE(pub->Completed);
    EXPECT_FALSE(system->Completed);

    w.world.ui.messages.clear();
    w.world.Restart();
    StartMeasurement(w.world.rec(), w.world.host, PrepareStart(w.world.rec()).countersTakenOver);
    EXPECT_TRUE(HasLine(w.world.ui.messages,
                        "前回、あなた又は他のユーザーの使用時にｼｽﾃﾑﾀﾞｳﾝ(異常終了)しています。"
                        "ｺﾝﾋﾟｭｰﾀｰのチェックをお勧めします。"));
}
