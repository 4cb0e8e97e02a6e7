#include "users/UserSettings.h"

#include "base/PasswordDigest.h"
#include "runtime/RunState.h"
#include "support/FaultyFileSystem.h"
#include "support/Files.h"
#include "support/RecordingUi.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>

using namespace kalvora;
using test::RecordingUi;

TEST(ConvertPassWord, WritesBothHalvesWithFourDigitsAndReadsThemBack)
{
    EXPECT_EQ(ConvertPassWord(0), "0000-0000");
    EXPECT_EQ(ConvertPassWord(5), "0000-0005");
    EXPECT_EQ(ConvertPassWord(9999), "0000-9999");
    EXPECT_EQ(ConvertPassWord(10000), "0001-0000");
    EXPECT_EQ(ConvertPassWord(12345678), "1234-5678");
    EXPECT_EQ(ConvertPassWord(99999999), "9999-9999");
    EXPECT_EQ(ConvertPassWord(std::string_view("0012-0034")), 120034);
    EXPECT_EQ(ConvertPassWord(std::string_view("")), 0);
    for (std::int32_t n = 0; n <= kMaxPasswordNumber; n += 7919)
        ASSERT_EQ(ConvertPassWord(ConvertPassWord(n)), n) << n;
    EXPECT_EQ(ConvertPassWord(ConvertPassWord(kMaxPasswordNumber)), kMaxPasswordNumber);
}

TEST(VisibleUserTabs, FollowTheAccessRights)
{
    UserRecord user;
    GroupRecord group;
    using T = UserTab;
    EXPECT_EQ(VisibleUserTabs(user, group), std::vector<T>{T::PassWord});
    user.Name = "  ";
    EXPECT_EQ(VisibleUserTabs(user, group), std::vector<T>{T::PassWord});

    user.Name = "taro";
    const std::vector<T> member{T::PassWord, T::UserEntry, T::GroupEdit};
    EXPECT_EQ(VisibleUserTabs(user, group), member); // personal
    group.HasManager = true;
    group.Manager = "taro";
    user.AccessMode = 1;
    EXPECT_EQ(VisibleUserTabs(user, group), member); // public group
    user.AccessMode = 2;
    EXPECT_EQ(VisibleUserTabs(user, group),
              (std::vector<T>{T::PassWord, T::UserEntry, T::GroupEdit, T::GroupCustom}));
    group.Manager = "hanako";
    EXPECT_EQ(VisibleUserTabs(user, group), member); // an ordinary member
    group.Manager = "taro";
    group.HasManager = false;
    EXPECT_EQ(VisibleUserTabs(user, group), member);
}

TEST(HasChosenPassword, TellsOnlyWhetherOneWasChosen)
{
    EXPECT_FALSE(HasChosenPassword(0));
    EXPECT_FALSE(HasChosenPassword(DigestPassword(0, PasswordKind::User)));
    EXPECT_TRUE(HasChosenPassword(DigestPassword(12345678, PasswordKind::User)));
    EXPECT_TRUE(HasChosenPassword(4321)); // a clear legacy value
    EXPECT_EQ(PasswordStateText(4321).find("4321"), std::string::npos);
}

namespace {

class UserSettingsTest : public test::UserFilesFixture {
protected:
    UserSettingsTest()
    {
        state.CurrentUser.Name = "taro";
        currentUser = state.CurrentUser;
        EXPECT_TRUE(files.SaveUser(state.CurrentUser));
        state.CurrentUser = Stored(); // as loaded at start
    }

    // Answers the password questions from the queue; an empty queue closes the window.
    PasswordQuestion Answers(std::deque<std::optional<std::int32_t>> answers)
    {
        return [this, answers](const std::string& prompt) mutable {
            prompts.push_back(prompt);
            if (answers.empty())
                return std::optional<std::int32_t>();
            const auto answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }

    UserRecord Stored() { return *files.GetUser("taro"); }

    std::string UsersFileBytes()
    {
        std::ifstream in(home / "Users.sys", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    RunState state;
    RecordingUi ui;
    std::vector<std::string> prompts;
    UserSettings settings{state, files, ui};
};

} // namespace

TEST_F(UserSettingsTest, UpdateAsksAndStoresTheGuards)
{
    GuardChoices guards{};
    guards[1] = true; // グラフ表示
    ui.boxAnswers = {MsgAnswer::No};
    EXPECT_FALSE(settings.Update(true, guards));
    EXPECT_FALSE(state.CurrentUser.UsePassWord);
    EXPECT_FALSE(Stored().UsePassWord);

    ui.boxAnswers = {MsgAnswer::Yes};
    EXPECT_TRUE(settings.Update(true, guards));
    ASSERT_EQ(ui.boxes.size(), 2U);
    EXPECT_EQ(ui.boxes[1].owner, "fUserEdit");
    EXPECT_EQ(ui.boxes[1].text, "本当に変更してよろしいですか？");
    EXPECT_EQ(ui.boxes[1].style, MsgStyle::YesNo);
    EXPECT_TRUE(state.CurrentUser.UsePassWord);
    EXPECT_TRUE(state.CurrentUser.CheckGraph);
    EXPECT_FALSE(state.CurrentUser.CheckSystem);
    EXPECT_EQ(Stored(), state.CurrentUser);
    EXPECT_EQ(GuardsOf(Stored()), guards);
}

TEST_F(UserSettingsTest, APasswordAskedTwiceIsStoredAsItsDigestOnly)
{
    EXPECT_EQ(settings.ChangePassWord(Answers({12345678, 12345678})), PasswordChange::Changed);
    EXPECT_EQ(prompts, (std::vector<std::string>{"新しいﾊﾟｽﾜｰﾄﾞを入力して下さい。",
                                                 "もう一度ﾊﾟｽﾜｰﾄﾞを入力して下さい。"}));
    const std::int32_t digest = DigestPassword(12345678, PasswordKind::User);
    EXPECT_EQ(state.CurrentUser.PassWord, digest);
    EXPECT_EQ(Stored().PassWord, digest);
    EXPECT_TRUE(PasswordMatches(Stored().PassWord, 12345678, PasswordKind::User));
    EXPECT_FALSE(state.CurrentUser.UsePassWord); // protection is switched separately

    // Neither the number nor its text form is anywhere in the file or in what was told.
    const std::string bytes = UsersFileBytes();
    const std::int32_t clear = 12345678;
    EXPECT_EQ(bytes.find(std::string(reinterpret_cast<const char*>(&clear), 4)), std::string::npos);
    EXPECT_EQ(bytes.find("1234"), std::string::npos);
    for (const std::string& call : ui.calls) {
        EXPECT_EQ(call.find("1234"), std::string::npos) << call;
        EXPECT_EQ(call.find("5678"), std::string::npos) << call;
    }
}

TEST_F(UserSettingsTest, DifferentOrCancelledAnswersChangeNothing)
{
    const UserRecord before = state.CurrentUser;
    EXPECT_EQ(settings.ChangePassWord(Answers({1111, 2222})), PasswordChange::Mismatch);
    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(ui.boxes[0].text, "前後でパスワードが違います。");

    // Both closed, the first closed, the second closed: the cancel marker is never stored.
    EXPECT_EQ(settings.ChangePassWord(Answers({})), PasswordChange::Cancelled);
    EXPECT_EQ(settings.ChangePassWord(Answers({std::nullopt, 1111})), PasswordChange::Cancelled);
    EXPECT_EQ(settings.ChangePassWord(Answers({1111})), PasswordChange::Cancelled);
    EXPECT_EQ(settings.ChangePassWord(Answers({kPasswordCancelled, kPasswordCancelled})),
              PasswordChange::Cancelled);
    EXPECT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(state.CurrentUser, before);
    EXPECT_EQ(Stored().PassWord, before.PassWord);
    EXPECT_FALSE(PasswordMatches(Stored().PassWord, kPasswordCancelled, PasswordKind::User));
}

TEST(UserSettingsFailure, AFailedSaveKeepsTheCurrentUserAndSaysSo)
{
    test::TempFolder home;
    RunState state;
    state.CurrentUser.Name = "taro";
    Locations locations(home.Path(), state.CurrentUser);
    test::FaultyFileSystem fs;
    UserFiles files(fs, locations);
    RecordingUi ui;
    UserSettings settings(state, files, ui);
    fs.FailPaths("Users.sys");

    const UserRecord before = state.CurrentUser;
    EXPECT_EQ(settings.ChangePassWord([](const std::string&) { return std::optional(4321); }),
              PasswordChange::SaveFailed);
    ui.boxAnswers = {MsgAnswer::Yes};
    EXPECT_FALSE(settings.Update(true, GuardChoices{true}));
    EXPECT_EQ(state.CurrentUser, before);
    ASSERT_EQ(ui.boxes.size(), 3U);
    EXPECT_EQ(ui.boxes[0].text.rfind("ユーザー情報を保存できません。", 0), 0U);
    EXPECT_EQ(ui.boxes[2].text.rfind("ユーザー情報を保存できません。", 0), 0U);
}
