#include "GroupWorld.h"

#include "storage/UserFiles.h"
#include "users/GroupCommands.h"
#include "users/Membership.h"

#include <gtest/gtest.h>

#include <deque>

using namespace kalvora;
using test::GroupWorld;

namespace {

class GroupCommandsTest : public ::testing::Test {
protected:
    GroupCommandsTest()
        : commands(w.services, [this](const std::string& prompt) {
              prompts.push_back(prompt);
              auto answer = answers.front();
              answers.pop_front();
              return answer;
          })
    {
        w.AddUser("A", 10);
        w.AddUser("B", 10);
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : w.world.ui.boxes)
            texts.push_back(box.text);
        return texts;
    }

    GroupWorld w;
    std::deque<std::optional<std::int32_t>> answers;
    std::vector<std::string> prompts;
    GroupCommands commands;
};

const char* const kWarning =
    "!!!!警告!!!!!!!!\nユーザー設定を変更します。不用意な変更は絶対に避けて下さい。\n"
    "本当に変更してよろしいですか？";

} // namespace

TEST_F(GroupCommandsTest, AWrongEntryPasswordIsToldAndNothingChanges)
{
    NewGroup g;
    g.name = "G";
    g.useEntryPassWord = true;
    answers = {11112222};
    ASSERT_TRUE(commands.AddGroup("A", g, {2024, 1, 1, 0, 0, 0}));
    ASSERT_TRUE(UniteUser(w.services, "B", {}));
    const auto before = w.Snapshot({"Public\\System", "Group\\G\\System"});

    for (const std::optional<std::int32_t> answer :
         {std::optional<std::int32_t>(12345678), std::optional<std::int32_t>(-1),
          std::optional<std::int32_t>()}) {
        w.world.ui.boxes.clear();
        w.world.ui.boxAnswers = {MsgAnswer::Yes};
        answers = {answer};
        EXPECT_FALSE(commands.ChangeMode("B", EntryKind::Group, "G"));
        EXPECT_EQ(Boxes(), (std::vector<std::string>{
                               kWarning, "エントリパスワードが違っています。転入できません。"}));
        EXPECT_EQ(w.Snapshot({"Public\\System", "Group\\G\\System"}), before);
    }
    EXPECT_EQ(prompts.back(), "ｴﾝﾄﾘﾊﾟｽﾜｰﾄﾞを入力して下さい");

    // The right one moves B from the public group into G in one 更新.
    w.world.ui.boxAnswers = {MsgAnswer::Yes};
    answers = {11112222};
    EXPECT_TRUE(commands.ChangeMode("B", EntryKind::Group, "G"));
    EXPECT_EQ(w.User("B").GroupName, "G");
    EXPECT_EQ(w.world.ui.pointer, kPointerDefault);
}

TEST_F(GroupCommandsTest, TheManagersCommandsAskAndTellInTheirWords)
{
    NewGroup g;
    g.name = "G";
    ASSERT_TRUE(commands.AddGroup("A", g, {2024, 1, 1, 0, 0, 0}));
    ASSERT_TRUE(UniteUser(w.services, "B", {"G", std::nullopt}));

    w.world.ui.boxAnswers = {MsgAnswer::Yes, MsgAnswer::No};
    EXPECT_FALSE(commands.SeparateMember("B"));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "元に戻すことはできません、ユーザBに分離しますか？",
                           "元に戻すことはできません、ユーザBに本当に分離しますか？"}));
    EXPECT_EQ(w.User("B").AccessMode, 2);

    w.world.ui.boxes.clear();
    w.world.ui.boxAnswers = {MsgAnswer::Yes, MsgAnswer::Yes, MsgAnswer::Ok};
    EXPECT_TRUE(commands.Resign("G"));
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{
                  "ご退任なさいますと、このグループに管理者は今後再就任することはなくなってしまい、"
                  "設定を変更することはできなくなります。\nご退任なさいますか？",
                  "最終通告......\n本当にご退任なさいますか？",
                  "今までGの管理者ご苦労様でした。あなたはこのグループの一員として所属します。"}));

    w.world.ui.boxAnswers = {MsgAnswer::Yes, MsgAnswer::Yes};
    EXPECT_TRUE(commands.BreakUp("G"));
    EXPECT_EQ(w.world.ui.messages,
              (std::vector<std::string>{"", "グループの解散を実行しています。",
                                        "解散が終了すると所属していたユーザーは全て個人計測となり、"
                                        "自動削除が設定されていればグループは削除されます。",
                                        "", "処理に時間がかかるため暫くお待ちください。"}));
    EXPECT_EQ(*w.services.users.FindGroup("G"), 0);
    EXPECT_EQ(w.User("B").AccessMode, 0);
}
