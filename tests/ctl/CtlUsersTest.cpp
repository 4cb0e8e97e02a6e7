#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kalvora::test;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A strict RFC 4180 reader: every row ends in CR LF; nullopt for anything malformed.
std::optional<Rows> ParseCsv(const std::string& text)
{
    Rows rows;
    std::vector<std::string> row;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r') {
                if (text[i] == '"' || text[i] == '\n')
                    return std::nullopt;
                field += text[i++];
            }
        }
        if (i < text.size() && text[i] == ',') {
            row.push_back(std::move(field));
            field.clear();
            ++i;
        } else if (text.compare(i, 2, "\r\n") == 0) {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return rows;
}

class CtlUsersTest : public ::testing::Test {
protected:
    std::string Install(const std::string& fixture, const std::string& as)
    {
        return CopyDataFile(fixture, home / as);
    }

    TempFolder home;
};

} // namespace

TEST_F(CtlUsersTest, UsersListsEveryFieldButThePassword)
{
    Install("users_two.sys", "Users.sys");
    const CommandResult r = RunCtl(home.Path(), {"users"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "No,Name,AccessMode,GroupName,UsePassWord,CheckSysEdit,CheckUserEdit,"
                     "CheckMaintenance,CheckSetup,CheckSystem,CheckGraph,CheckDiary,CheckTimer\r\n"
                     "1,山田,2,ｼｽﾃﾑ,True,True,False,False,True,False,True,False,True\r\n"
                     "2,Taro,0,,False,False,False,False,False,False,False,False,False\r\n");
    EXPECT_EQ(r.out.find("12345678"), std::string::npos);
    EXPECT_EQ(r.out.find("2000000001"), std::string::npos);
}

TEST_F(CtlUsersTest, GroupsKeepsAMessageWithCommasQuotesAndLineBreaksInOneField)
{
    const std::string path = Install("groups_message.sys", "Other.sys");
    const CommandResult r = RunCtl(home.Path(), {"groups", path});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = ParseCsv(r.out);
    ASSERT_TRUE(rows.has_value()) << r.out;
    const Rows expected = {
        {"No", "GroupName", "HasManager", "Manager", "UseEntryPassWord", "AutoDelete", "Message"},
        {"1", "Team", "True", "山田", "True", "True", TeamMessage()},
        {"2", "開発", "False", "", "False", "False", ""},
    };
    EXPECT_EQ(*rows, expected);
    EXPECT_EQ(r.out.find("24681357"), std::string::npos);
}

TEST_F(CtlUsersTest, EntriesListsEveryWholeRecordBySlot)
{
    const CommandResult full = RunCtl(home.Path(), {"entries", DataFile("entries_64.sys")});
    ASSERT_EQ(full.status, 0) << full.err;
    const auto rows = ParseCsv(full.out);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 65U);
    EXPECT_EQ((*rows)[0], (std::vector<std::string>{"Slot", "EntryName"}));
    EXPECT_EQ((*rows)[1], (std::vector<std::string>{"0", "山田"}));
    EXPECT_EQ((*rows)[21], (std::vector<std::string>{"20", "   "}));
    EXPECT_EQ((*rows)[64], (std::vector<std::string>{"63", "ｼｽﾃﾑ"}));
}

TEST_F(CtlUsersTest, ATrailingPartialRecordIsReportedNotPrinted)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
        const char* rest;
    };
    const Case cases[] = {
        {{"users", DataFile("users_partial.sys")}, "", "149 バイト"},
        {{"entries", DataFile("entries_short.sys")},
         "Slot,EntryName\r\n0,Taro\r\n1,\r\n",
         "30 バイト"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CommandResult r = RunCtl(home.Path(), c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.rest), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.starts_with("kalvoctl: "));
        if (!c.out.empty())
            EXPECT_EQ(r.out, c.out);
        else
            EXPECT_EQ(ParseCsv(r.out).value().size(), 2U);
    }
}

TEST_F(CtlUsersTest, AFreshFolderHasNoUsersOrGroupsYet)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"users", "No,Name,AccessMode,GroupName,UsePassWord,CheckSysEdit,CheckUserEdit,"
                  "CheckMaintenance,CheckSetup,CheckSystem,CheckGraph,CheckDiary,CheckTimer\r\n"},
        {"groups", "No,GroupName,HasManager,Manager,UseEntryPassWord,AutoDelete,Message\r\n"},
    };
    for (const auto& [command, header] : cases) {
        const CommandResult r = RunCtl(home.Path(), {command});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, header);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(Exists(home / "Users.sys"));
    EXPECT_FALSE(Exists(home / "Group.sys"));
    // A program folder that is not there is a mistake, not an empty one.
    ExpectCtlFailure(RunCtl(home / "missing", {"users"}), home / "missing/");
}

TEST_F(CtlUsersTest, MissingFilesAreErrorsAndNothingIsCreated)
{
    const std::vector<std::vector<std::string>> cases = {
        {"entries", home / "Entry.sys"},
        {"users", home / "Personal/x.sys"},
        {"groups", "Group/x.sys"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const CommandResult r = RunCtl(home.Path(), args);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("kalvoctl: ")) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    }
    EXPECT_FALSE(Exists(home / "Users.sys"));
    EXPECT_FALSE(Exists(home / "Group.sys"));
    EXPECT_FALSE(Exists(home / "Entry.sys"));
    EXPECT_FALSE(Exists(home / "Group/x.sys"));
}

TEST_F(CtlUsersTest, AnUndecodableNameFailsNamingTheRecord)
{
    const CommandResult r = RunCtl(home.Path(), {"users", DataFile("users_badcode.sys")});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "") << "no half table";
    EXPECT_NE(r.err.find("レコード 2 の Name"), std::string::npos) << r.err;
}

TEST_F(CtlUsersTest, WrongArgumentsShowTheUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {"entries"}, {"users", "a", "b"}, {"groups", "a", "b"}};
    for (const auto& args : cases) {
        const CommandResult r = RunCtl(home.Path(), args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("使い方: kalvoctl " + args[0]), std::string::npos) << r.err;
    }
}
