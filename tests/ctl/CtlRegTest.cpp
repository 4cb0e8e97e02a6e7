#include "base/Utf8Text.h"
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

// A value may hold line breaks and tabs, a key "=": text keeps them as they are, tsv and json
// keep every key apart so that a script reads back exactly what is stored. A stray byte from
// an older store still gives clean UTF-8.
TEST_F(CtlRegTest, ListFormatsKeepEveryKeyAndValueApart)
{
    const std::string section = "Personal\\taro\\Diaries";
    Ok({"set", section, "1996/05/08", "line1\r\nk2=fake"});
    Ok({"set", section, "k=v", "a\tb\\c\"d\x01"});
    Ok({"set", section, "日本語", "値"});
    {
        auto store = SqliteSettingsStore::Open(m_db, false);
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->SaveValue(section, "old",
                                        "\xff"
                                        "A"));
    }
    const struct Case {
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {{},
         "1996/05/08=line1\r\nk2=fake\nk=v=a\tb\\c\"d\x01\n日本語=値\nold=\xff"
         "A\n"},
        {{"--format", "text"},
         "1996/05/08=line1\r\nk2=fake\nk=v=a\tb\\c\"d\x01\n日本語=値\nold=\xff"
         "A\n"},
        {{"--format", "tsv"},
         "1996/05/08\tline1\\r\\nk2=fake\nk=v\ta\\tb\\\\c\"d\x01\n日本語\t値\nold\t\\xFFA\n"},
        {{"--format=json"},
         "{\"section\":\"Personal\\\\taro\\\\Diaries\",\"values\":["
         "{\"key\":\"1996/05/08\",\"value\":\"line1\\r\\nk2=fake\"},"
         "{\"key\":\"k=v\",\"value\":\"a\\tb\\\\c\\\"d\\u0001\"},"
         "{\"key\":\"日本語\",\"value\":\"値\"},"
         "{\"key\":\"old\",\"value\":\"\xEF\xBF\xBD"
         "A\"}]}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "(default)" : c.options.back());
        std::vector<std::string> args{"list"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(section);
        const CommandResult r = Reg(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (!c.options.empty() && c.options.back() != "text") {
            EXPECT_TRUE(IsUtf8(r.out));
        }
    }
}

// A name that cannot be told apart in a listing, or that no section of the program could
// have, is refused before the store is opened; the message itself is clean text.
TEST_F(CtlRegTest, NamesAndValuesThatCannotBeStoredAreRefused)
{
    const struct Case {
        std::vector<std::string> args;
        std::string part;
    } cases[] = {
        {{"set", "", "Time", "1"}, "セクション名が空です"},
        {{"list", ""}, "セクション名が空です"},
        {{"set", "\\", "Time", "1"}, "各階層"},
        {{"get", "Public\\", "Time"}, "各階層"},
        {{"delete", "\\Public"}, "各階層"},
        {{"set", "Personal\\\\System", "Time", "1"}, "各階層"},
        {{"set", "Bad\xff", "Time", "1"}, "セクション名が UTF-8 として正しくありません: Bad\\xFF"},
        {{"get", "PublicSystem", "Time\xc3"}, "キー名が UTF-8 として正しくありません"},
        {{"set", "Tab\there", "Time", "1"}, "セクション名に制御文字は使えません"},
        {{"set", "PublicSystem", "line\nbreak", "1"}, "キー名に制御文字は使えません: line\\nbreak"},
        {{"delete", "PublicSystem", "\xc2\x85"}, "キー名に制御文字は使えません"},
        {{"set", "PublicSystem", "Time", "\xff"}, "値が UTF-8 として正しくありません"},
        {{"list", "PublicSystem", "--format", "xml"}, "--format は text, tsv か json です: xml"},
        {{"list", "PublicSystem", "--format", "tsv", "--format", "json"}, "二度"},
        {{"list", "PublicSystem", "--format"}, "--format の後に"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const CommandResult r = Reg(c.args);
        ExpectCtlFailure(r, c.part);
        EXPECT_TRUE(IsUtf8(r.err)) << r.err;
    }
    EXPECT_FALSE(Exists(m_db));
}
