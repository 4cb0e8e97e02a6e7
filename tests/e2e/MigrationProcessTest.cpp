#include "support/Files.h"
#include "support/KalvoProcess.h"
#include "support/RecordBuilders.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

#include <string>

using namespace kalvora;
using namespace kalvora::test;

// A folder left by version 2.00 opens in the real recorder, and kalvoctl reads the result.
TEST(MigrationProcess, AVersion200FolderIsConvertedAtTheFirstStart)
{
    TempFolder home;
    const std::string me = ProcessUserName();
    UserRecord hanako = User("花子", 2, "家族");
    hanako.CheckGraph = true;
    UserRecord self = User(me);
    self.CheckTimer = true;
    WriteBytes(home / "Users.sys", OldUserBytes(self) + OldUserBytes(hanako));
    for (const auto& [section, key, value] : {
             std::tuple{"PublicSystem", "Version", "200"},
             std::tuple{"PublicSystem", "StartingTimes", "20"},
             std::tuple{"PublicSystem", "EndingTimes", "20"},
         })
        ASSERT_EQ(RunCtl(home.Path(), {"reg", "set", section, key, value}).status, 0);
    const std::string system = "Personal\\" + me + "\\System";
    ASSERT_EQ(RunCtl(home.Path(), {"reg", "set", system, "Time", "4321"}).status, 0);

    const std::string done = "今まで Version 2.00 のご使用ありがとうございました。m(_ _)m";
    {
        KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal.txt");
        ASSERT_TRUE(kalvo.WaitFor(done, 30)) << kalvo.Journal();
        ASSERT_TRUE(kalvo.WaitFor("今から Kalvora 起動しますね。", 30)) << kalvo.Journal();
        EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0) << kalvo.Journal();
        EXPECT_EQ(kalvo.Journal().find("に新規エントリしました。"), std::string::npos);
    }
    EXPECT_EQ(ReadBytes(home / "Users.sys").size(), 302U);
    EXPECT_FALSE(Exists(home / "Users.tmp"));
    EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "Version"), "210");
    EXPECT_GE(std::stoi(RegGet(home.Path(), system, "Time")), 4321);

    const auto users = RunCtl(home.Path(), {"users"});
    ASSERT_EQ(users.status, 0) << users.err;
    EXPECT_NE(users.out.find(me), std::string::npos) << users.out;
    EXPECT_NE(users.out.find("花子"), std::string::npos) << users.out;
    EXPECT_NE(users.out.find("家族"), std::string::npos) << users.out;

    // The second start finds nothing to convert.
    {
        KalvoProcess kalvo(KALVO_PATH, home.Path(), home / "journal2.txt");
        ASSERT_TRUE(kalvo.WaitFor("今から Kalvora 起動しますね。", 30)) << kalvo.Journal();
        EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0);
        EXPECT_EQ(kalvo.Journal().find(done), std::string::npos);
    }
    EXPECT_EQ(ReadBytes(home / "Users.sys").size(), 302U);
}
