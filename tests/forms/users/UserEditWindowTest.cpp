#include "forms/users/UserEditWindow.h"

#include "base/PasswordDigest.h"
#include "runtime/RunState.h"
#include "shell/WindowCoordinator.h"
#include "support/RecordingUi.h"
#include "support/StoreFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kalvora {
namespace {

using test::RecordingUi;

QStringList TabKeys(QWidget& window)
{
    auto* strip = window.findChild<QTabWidget*>(QStringLiteral("TStrip"));
    QStringList captions;
    for (int i = 0; i < strip->count(); ++i)
        captions << strip->tabText(i);
    return captions;
}

class UserEditWindowTest : public test::UserFilesFixture {
protected:
    UserEditWindowTest()
    {
        state.CurrentUser.Name = "taro";
        currentUser = state.CurrentUser;
        EXPECT_TRUE(files.SaveUser(state.CurrentUser));
        state.CurrentUser = *files.GetUser("taro");
    }

    RunState state;
    RecordingUi ui;
    WindowCoordinator windows{ui};
};

TEST_F(UserEditWindowTest, ShowsTheTabsTheUserMaySee)
{
    {
        UserEditWindow window(state, files, ui, windows);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("ユーザーエディット"));
        EXPECT_TRUE(windows.Flags().Get(WindowFlag::UserEdit));
        EXPECT_EQ(TabKeys(window),
                  (QStringList{QStringLiteral("パスワード"), QStringLiteral("ユーザーエントリ"),
                               QStringLiteral("グループエディット")}));
        // The other tabs' commands wait for the users-and-groups work, and say so.
        EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("comChange"))->isEnabled());
        EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("comAdd"))->isEnabled());
        EXPECT_NE(window.findChild<QLabel*>(QStringLiteral("lPending_1")), nullptr);
        window.reject();
    }
    EXPECT_FALSE(windows.Flags().Get(WindowFlag::UserEdit));

    state.CurrentUser.AccessMode = 2;
    state.CurrentGroup.HasManager = true;
    state.CurrentGroup.Manager = "taro";
    UserEditWindow manager(state, files, ui, windows);
    EXPECT_EQ(TabKeys(manager).size(), 4);
    manager.reject();

    state.CurrentUser.Name.clear();
    UserEditWindow nameless(state, files, ui, windows);
    EXPECT_EQ(TabKeys(nameless), QStringList{QStringLiteral("パスワード")});
    nameless.reject();
}

TEST_F(UserEditWindowTest, ThePassWordTabStoresGuardsAndADigestNeverShowingIt)
{
    UserEditWindow window(state, files, ui, windows);
    window.show();
    auto* stateLabel = window.findChild<QLabel*>(QStringLiteral("lPassState"));
    EXPECT_EQ(stateLabel->text(), QStringLiteral("パスワードはまだ設定されていません。"));

    window.findChild<QCheckBox*>(QStringLiteral("chkUsePass"))->setChecked(true);
    window.findChild<QCheckBox*>(QStringLiteral("chkUserCheck_3"))->setChecked(true);
    ui.boxAnswers = {MsgAnswer::Yes};
    window.findChild<QPushButton*>(QStringLiteral("comUser"))->click();
    EXPECT_TRUE(state.CurrentUser.UsePassWord);
    EXPECT_TRUE(state.CurrentUser.CheckSetup);
    EXPECT_TRUE(files.GetUser("taro")->CheckSetup);

    int asked = 0;
    window.SetPasswordQuestion([&asked](const std::string&) {
        ++asked;
        return std::optional<std::int32_t>(12345678);
    });
    window.findChild<QPushButton*>(QStringLiteral("comUserPassWord"))->click();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(PasswordMatches(files.GetUser("taro")->PassWord, 12345678, PasswordKind::User));
    EXPECT_EQ(stateLabel->text(), QStringLiteral("パスワードは設定されています。"));
    for (QLabel* label : window.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("1234")))
            << label->objectName().toStdString();

    if (const char* folder = std::getenv("KALVORA_SHOTS"); folder != nullptr && *folder != '\0') {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        auto* strip = window.findChild<QTabWidget*>(QStringLiteral("TStrip"));
        for (int i = 0; i < strip->count(); ++i) {
            strip->setCurrentIndex(i);
            QTest::qWait(300);
            window.grab().save(QString::fromLocal8Bit(folder) +
                               QStringLiteral("/useredit-%1.png").arg(i));
        }
    }
    window.reject();
}

} // namespace
} // namespace kalvora
