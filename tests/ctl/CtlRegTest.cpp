#include "platform/SingleInstance.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/SqliteSettingsStore.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kalvora;
using kalvora::test::CommandResult;
using kalvora::test::Exists;
using kalvora::test::ExpectCtlFailure;
using kalvora::test::ReadBytes;
using kalvora::test::RunCtl;
using kalvora::test::TempFolder;
using kalvora::test::WriteBytes;

namespace {

class CtlRegTest : public ::testing::Test {
protected:
    CommandResult Reg(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{"reg"};
        all.insert(all.end(), args.begin(), args.end());
        return RunCtl(m_home.Path(), all);
    }
    void Ok(const std::vector<std::string>& args)
    {
        const CommandResult r = Reg(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    TempFolder m_home;
    std::string m_db = m_home / "Registry.db";
};

} // namespace

TEST_F(CtlRegTest, SetGetAndListInStoreOrder)
{
    Ok({"set", "Personal\\taro\\System", "Time", "120"});
    Ok({"set", "Personal\\taro\\System", "InfoFormat", "\\Hou：#Min 経過"});
    Ok({"set", "Personal\\taro\\System", "ActivedApplication", "a=b"});
    Ok({"set", "personal\\TARO\\system", "time", "121"});
    EXPECT_TRUE(Exists(m_db));

    const CommandResult list = Reg({"list", "Personal\\taro\\System"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "Time=121\nInfoFormat=\\Hou：#Min 経過\nActivedApplication=a=b\n");

    const CommandResult get = Reg({"get", "PERSONAL\\taro\\System", "infoformat"});
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "\\Hou：#Min 経過\n");

    Ok({"set", "Personal\\taro\\System", "Empty", ""});
    EXPECT_EQ(Reg({"get", "Personal\\taro\\System", "Empty"}).out, "\n");
}

TEST_F(CtlRegTest, DeleteAKeyOrASectionWithItsSubsections)
{
    for (const char* section :
         {"Personal\\taro\\System", "Personal\\taro\\Diaries", "Personal\\taro2\\System"})
        Ok({"set", section, "Time", "1"});
    Ok({"set", "Personal\\taro\\System", "MSG", "True"});

    Ok({"delete", "Personal\\taro\\System", "time"});
    EXPECT_EQ(Reg({"list", "Personal\\taro\\System"}).out, "MSG=True\n");

    Ok({"delete", "Personal\\taro"});
    ExpectCtlFailure(Reg({"list", "Personal\\taro\\System"}), "Personal\\taro\\System");
    ExpectCtlFailure(Reg({"list", "Personal\\taro\\Diaries"}), "Personal\\taro\\Diaries");
    EXPECT_EQ(Reg({"list", "Personal\\taro2\\System"}).out, "Time=1\n");
    // A section holding only subsections exists and lists nothing.
    const CommandResult parent = Reg({"list", "Personal"});
    EXPECT_EQ(parent.status, 0) << parent.err;
    EXPECT_EQ(parent.out, "");
}

TEST_F(CtlRegTest, MistakesAreOneLineErrors)
{
    Ok({"set", "PublicSystem", "Time", "5"});
    const struct Case {
        std::vector<std::string> args;
        std::string part;
    } cases[] = {
        {{"list", "Public\\System"}, "セクションがありません"},
        {{"get", "PublicSystem", "Version"}, "キーがありません"},
        {{"get", "Nowhere", "Time"}, "キーがありません"},
        {{"delete", "PublicSystem", "Version"}, "キーがありません"},
        {{"delete", "Public"}, "セクションがありません"},
        {{}, "使い方"},
        {{"list"}, "使い方"},
        {{"get", "PublicSystem"}, "使い方"},
        {{"set", "PublicSystem", "Time"}, "使い方"},
        {{"delete", "a", "b", "c"}, "使い方"},
        {{"frob", "PublicSystem"}, "使い方"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        ExpectCtlFailure(Reg(c.args), c.part);
    }
    EXPECT_EQ(Reg({"get", "PublicSystem", "Time"}).out, "5\n");
}

TEST_F(CtlRegTest, ReadingOrDeletingNeverCreatesTheDatabase)
{
    for (const auto& args : std::vector<std::vector<std::string>>{{"list", "PublicSystem"},
                                                                  {"get", "PublicSystem", "Time"},
                                                                  {"delete", "PublicSystem"}}) {
        SCOPED_TRACE(args[0]);
        ExpectCtlFailure(Reg(args), "設定ストアがありません");
        EXPECT_FALSE(Exists(m_db));
    }
}

TEST_F(CtlRegTest, ADamagedDatabaseIsReportedAndLeftAsItWas)
{
    const std::string garbage = "\x01\x02garbage, not SQLite\xff\xfe" + std::string(3000, 'G');
    WriteBytes(m_db, garbage);
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"list", "PublicSystem"},
                                               {"get", "PublicSystem", "Time"},
                                               {"set", "PublicSystem", "Time", "1"},
                                               {"delete", "PublicSystem"}}) {
        SCOPED_TRACE(args[0]);
        ExpectCtlFailure(Reg(args), "file is not a database");
        EXPECT_EQ(ReadBytes(m_db), garbage);
    }
}

TEST_F(CtlRegTest, ListsARecordWrittenByTheProgram)
{
    {
        auto store = SqliteSettingsStore::Open(m_db);
        ASSERT_TRUE(store);
        UserRecord user;
        user.Name = "taro";
        const Locations locations(m_home.Path(), user);
        SystemRecord record;
        record.CloseMSGTime = 2.5F;
        ASSERT_TRUE(RegistryRecords(**store, locations).WriteSystem(record));
    }
    const CommandResult list = Reg({"list", "Personal\\taro\\System"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(list.out.starts_with("IsAllRight=False\nStartYear=0\n")) << list.out;
    EXPECT_NE(list.out.find("\nCloseMSGTime=2.5\nInfoFormat=\\Hou：#Min：#Sec "
                            "経過\nNextPertyTime=50\nPauseWhileLocked=False\n"),
              std::string::npos)
        << list.out;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 35);
}

// The recorder saves its totals every second: a value set or deleted beside it would be
// overwritten, so only reading goes on while it holds the folder.
TEST_F(CtlRegTest, ChangesAreRefusedWhileARecorderHoldsTheFolder)
{
    Ok({"set", "PublicSystem", "Time", "5"});
    auto held = SingleInstance::Claim(m_home.Path());
    ASSERT_TRUE(held && held->Role() == InstanceRole::First);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"set", "PublicSystem", "Time", "6"}, {"delete", "PublicSystem", "Time"}}) {
        SCOPED_TRACE(args[0]);
        ExpectCtlFailure(Reg(args), "kalvo が記録中のため変更できません");
    }
    const CommandResult got = Reg({"get", "PublicSystem", "Time"});
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, "5\n");
}
