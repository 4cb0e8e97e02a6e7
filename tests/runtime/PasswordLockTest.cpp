#include "runtime/PasswordLock.h"

#include "base/PasswordDigest.h"
#include "runtime/RunState.h"
#include "support/RecordingUi.h"

#include <gtest/gtest.h>

using namespace kalvora;
using kalvora::test::RecordingUi;

namespace {

using Lines = std::vector<std::string>;

RunState LockedUser(std::int32_t storedPassword)
{
    RunState state;
    state.CurrentUser.UsePassWord = true;
    state.CurrentUser.PassWord = storedPassword;
    state.CurrentUser.CheckGraph = true;
    state.Ticks.InputedPassWord = false;
    return state;
}

TEST(PasswordLockTest, OnlyAGuardedCommandOfAPasswordUserIsLockedWhileLocked)
{
    struct Case {
        bool inputed, usePassWord, guard, locked;
    };
    const Case cases[] = {
        {false, true, true, true},    {true, true, true, false},   {false, false, true, false},
        {false, true, false, false},  {true, false, true, false},  {true, true, false, false},
        {false, false, false, false}, {true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputed << c.usePassWord << c.guard);
        RunState state;
        state.Ticks.InputedPassWord = c.inputed;
        state.CurrentUser.UsePassWord = c.usePassWord;
        EXPECT_EQ(IsLocked(state, c.guard), c.locked);

        RecordingUi ui;
        EXPECT_EQ(PassGuard(state, c.guard, ui), !c.locked);
        EXPECT_EQ(ui.boxes.size(), c.locked ? 1U : 0U);
        EXPECT_TRUE(ui.messages.empty()) << "a refusal is a box, never a message line";
    }
}

TEST(PasswordLockTest, TheRefusalIsAPlainBoxOwnedByTheTray)
{
    RecordingUi ui;
    ShowLockedRefusal(ui);
    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(ui.boxes[0].owner, "fSysTray");
    EXPECT_EQ(ui.boxes[0].text, "パスワードが解除されていません。");
    EXPECT_EQ(ui.boxes[0].style, MsgStyle::OkOnly);
    EXPECT_EQ(ui.boxes[0].title, "Kalvora");
}

TEST(PasswordLockTest, LockingTellsHowToUnlock)
{
    RunState state = LockedUser(0);
    state.Ticks.InputedPassWord = true;
    RecordingUi ui;
    Lock(state, ui);
    EXPECT_FALSE(state.Ticks.InputedPassWord);
    EXPECT_EQ(
        ui.messages,
        (Lines{"", "ロックされました。各機能を利用するには再度パスワードを入力してください。"}));
    EXPECT_TRUE(IsLocked(state, state.CurrentUser.CheckGraph));
}

TEST(PasswordLockTest, TheRightPasswordUnlocksClearOrDigested)
{
    for (const std::int32_t stored : {12345678, DigestPassword(12345678, PasswordKind::User)}) {
        SCOPED_TRACE(stored);
        RunState state = LockedUser(stored);
        RecordingUi ui;
        EXPECT_TRUE(EnterPassword(state, 12345678, ui));
        EXPECT_TRUE(state.Ticks.InputedPassWord);
        EXPECT_EQ(ui.messages, (Lines{"", "パスワードを受理しました。各機能は公開されます。"}));
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_FALSE(IsLocked(state, true));
    }
}

TEST(PasswordLockTest, AWrongPasswordKeepsTheLockAndSaysSoInTheWindowsBox)
{
    RunState state = LockedUser(DigestPassword(12345678, PasswordKind::User));
    RecordingUi ui;
    for (const std::int32_t entered : {12345677, 0, kPasswordCancelled}) {
        SCOPED_TRACE(entered);
        EXPECT_FALSE(EnterPassword(state, entered, ui));
    }
    EXPECT_FALSE(state.Ticks.InputedPassWord);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(ui.boxes.size(), 3U) << "no limit on attempts";
    EXPECT_EQ(ui.boxes[0].owner, "fPassWord");
    EXPECT_EQ(ui.boxes[0].text, "パスワードが違っています。");
    EXPECT_EQ(ui.boxes[0].style, MsgStyle::OkOnly);
    EXPECT_EQ(ui.boxes[0].title, "Kalvora");
}

} // namespace
