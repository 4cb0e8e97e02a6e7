#include "forms/users/UserEditWindow.h"

#include "forms/ToolWindows.h"
#include "shell/CommandMenu.h"
#include "support/PrivateDesktop.h"
#include "support/RecorderFixture.h"

#include "base/PasswordDigest.h"
#include "runtime/RunState.h"
#include "shell/WindowCoordinator.h"
#include "support/RecordingUi.h"
#include "support/StoreFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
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

// Run in a copy of this program on a desktop whose window manager keeps new windows from
// taking the focus by themselves: a window the user asked for from the menu is made active,
// so that the first click is not lost.
TEST(ToolWindowsOnDesktop, TheSystemWindowsOpenActive)
{
    if (std::getenv("KALVORA_TEST_DESKTOP") == nullptr)
        GTEST_SKIP() << "started by the test that runs it on a private desktop";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::RecorderWorld world{"taro"};
    world.rec().locations.MakeFolders(world.files);
    QDir().mkpath(QString::fromStdString(world.home / "Personal/taro"));
    WindowCoordinator windows{world.ui};
    CommandMenu menu{world.state(), world.ui, windows, world.launcher,
                     HelpLocation{std::nullopt, "Kalvo.html"}};
    ToolWindows tools(world.rec(), world.ui, windows);
    tools.Install(menu);

    const std::pair<const char*, const char*> commands[] = {
        {"mUserEdit", "fUserEdit"}, {"mSetup", "fSetup"}, {"mSysEdit", "fSysEdit"}};
    for (const auto& [command, form] : commands) {
        // Another window has the focus, as the user's work has when the tray is used.
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other)) << command;
        ASSERT_TRUE(menu.Run(QString::fromLatin1(command))) << command;
        QWidget* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(form) && top->isVisible())
                window = top;
        ASSERT_NE(window, nullptr) << form;
        EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << form;
        window->close();
        QTest::qWait(100);
    }
}

TEST(ToolWindowsDesktopTest, TheSystemWindowsOpenActive)
{
    test::ExpectPassesOnDesktop(test::PrivateDesktop::Manager::Openbox, "ToolWindowsOnDesktop.*");
}

} // namespace
} // namespace kalvora
