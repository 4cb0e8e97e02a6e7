#include "forms/users/UserEditWindow.h"

#include "runtime/PasswordLock.h"
#include "runtime/RunState.h"
#include "shell/CommandMenu.h"
#include "shell/PasswordWindow.h"
#include "shell/WindowCoordinator.h"
#include "support/FakeSystem.h"
#include "support/Files.h"
#include "support/RecordingUi.h"
#include "support/StoreFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace kalvora {
namespace {

// Answers the next `times` password questions the way a user does: both halves typed, then 決定.
void AnswerWhenAsked(const QString& upper, const QString& lower, int* answered, int times)
{
    QTimer::singleShot(50, [=] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<PasswordWindow*>(widget);
            if (window == nullptr || !window->isVisible() || !window->IsInputMode())
                continue;
            auto* first = window->findChild<QLineEdit*>(QStringLiteral("tePass_0"));
            auto* second = window->findChild<QLineEdit*>(QStringLiteral("tePass_1"));
            // Never pre-filled with the password it is about to replace.
            EXPECT_TRUE(first->text().isEmpty());
            EXPECT_TRUE(second->text().isEmpty());
            QTest::keyClicks(first, upper);
            QTest::keyClicks(second, lower);
            window->findChild<QPushButton*>(QStringLiteral("comEnter"))->click();
            ++*answered;
            if (times > 1)
                AnswerWhenAsked(upper, lower, answered, times - 1);
            return;
        }
        ADD_FAILURE() << "no password question is up";
    });
}

// A password set on the PassWord tab through the password window, protection switched on for
// 環境設定; after a restart (the user read back from Users.sys) 環境設定 is refused until the
// password is entered, and an unguarded command stays free.
class PasswordGuardFlowTest : public test::UserFilesFixture {};

TEST_F(PasswordGuardFlowTest, ASetPasswordLocksTheGuardedCommandsAfterARestart)
{
    test::RecordingUi ui;
    {
        RunState state;
        state.CurrentUser.Name = "taro";
        currentUser = state.CurrentUser;
        ASSERT_TRUE(files.SaveUser(state.CurrentUser));
        WindowCoordinator windows{ui};
        UserEditWindow window(state, files, ui, windows);
        window.show();
        window.findChild<QCheckBox*>(QStringLiteral("chkUsePass"))->setChecked(true);
        window.findChild<QCheckBox*>(QStringLiteral("chkUserCheck_3"))->setChecked(true);
        ui.boxAnswers = {MsgAnswer::Yes};
        window.findChild<QPushButton*>(QStringLiteral("comUser"))->click();

        int answered = 0;
        AnswerWhenAsked(QStringLiteral("2468"), QStringLiteral("1357"), &answered, 2);
        window.findChild<QPushButton*>(QStringLiteral("comUserPassWord"))->click();
        EXPECT_EQ(answered, 2);
        window.reject();
    }

    std::ifstream in(home / "Users.sys", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::int32_t clear = 24681357;
    EXPECT_EQ(bytes.find(std::string(reinterpret_cast<const char*>(&clear), 4)), std::string::npos);
    for (const std::string& call : ui.calls)
        EXPECT_EQ(call.find("2468"), std::string::npos) << call;

    RunState restarted;
    restarted.CurrentUser = *files.GetUser("taro");
    test::RecordingUi menuUi;
    WindowCoordinator windows{menuUi};
    test::RecordingLauncher launcher;
    CommandMenu menu(restarted, menuUi, windows, launcher, HelpLocation{std::nullopt, "x"});
    int setups = 0;
    int computes = 0;
    menu.SetAction(QStringLiteral("mSetup"), [&setups] { ++setups; });
    menu.SetAction(QStringLiteral("mCompute"), [&computes] { ++computes; });

    EXPECT_FALSE(menu.Run(QStringLiteral("mSetup")));
    ASSERT_EQ(menuUi.boxes.size(), 1U);
    EXPECT_EQ(menuUi.boxes[0].text, "パスワードが解除されていません。");
    EXPECT_TRUE(menu.Run(QStringLiteral("mCompute")));

    EXPECT_FALSE(EnterPassword(restarted, 24681358, menuUi));
    EXPECT_FALSE(menu.Run(QStringLiteral("mSetup")));
    EXPECT_TRUE(EnterPassword(restarted, 24681357, menuUi));
    EXPECT_TRUE(menu.Run(QStringLiteral("mSetup")));
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(computes, 1);
}

} // namespace
} // namespace kalvora
