#include "runtime/RunState.h"
#include "shell/CommandMenu.h"
#include "shell/MainForm.h"
#include "shell/SysTrayForm.h"
#include "shell/WindowCoordinator.h"
#include "shell/WindowRegistry.h"
#include "support/FakeSystem.h"
#include "support/RecordingUi.h"

#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace kalvora {
namespace {

constexpr int kFastPollMs = 20;

class SysTrayFormTest : public ::testing::Test {
protected:
    RunState state;
    test::RecordingUi ui;
    WindowCoordinator windows{ui};
    test::RecordingLauncher launcher;
    CommandMenu menu{state, ui, windows, launcher, HelpLocation{std::nullopt, "Kalvo.html"}};
    SysTrayForm form{menu, [] { return true; }, kFastPollMs};
    int systemRecords = 0;

    void SetUp() override
    {
        menu.SetAction(QStringLiteral("mSystem"), [this] { ++systemRecords; });
        form.ResetTrayIcon();
    }
    QSystemTrayIcon* Native() { return form.Tray().findChild<QSystemTrayIcon*>(); }
};

TEST_F(SysTrayFormTest, TheHiddenFormOwnsTheIconAndTheMenu)
{
    EXPECT_EQ(form.objectName(), QStringLiteral("fSysTray"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("システムトレイ　メニュー"));
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("fSysTray")), &form);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.isEnabled()); // the refusal box it owns must take a click

    ASSERT_NE(Native(), nullptr);
    EXPECT_EQ(Native()->contextMenu(), &menu);
    EXPECT_EQ(Native()->toolTip(), QStringLiteral("Kalvora   Ver 2.00"));

    // A reset puts one icon back, not a second one.
    form.ResetTrayIcon();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Tray().findChildren<QSystemTrayIcon*>().size(), 1);
    form.RemoveTrayIcon();
    EXPECT_FALSE(form.Tray().IsAdded(0));
}

TEST_F(SysTrayFormTest, LeftClickRunsSystemRecordOtherButtonsDoNot)
{
    emit Native()->activated(QSystemTrayIcon::Context);
    emit Native()->activated(QSystemTrayIcon::MiddleClick);
    emit Native()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(QTest::qWaitFor([this] { return systemRecords > 0; }, 2000));
    QTest::qWait(20);
    EXPECT_EQ(systemRecords, 1);
}

TEST_F(SysTrayFormTest, LeftClickOnAGuardedSystemRecordGivesTheRefusal)
{
    state.CurrentUser.UsePassWord = true;
    state.CurrentUser.CheckSystem = true;
    emit Native()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !ui.boxes.empty(); }, 2000));
    EXPECT_EQ(ui.boxes[0].owner, "fSysTray");
    EXPECT_EQ(ui.boxes[0].text, "パスワードが解除されていません。");
    EXPECT_EQ(systemRecords, 0);
}

TEST_F(SysTrayFormTest, TipFollowsTheInfoTextOfTheMainForm)
{
    MainForm main;
    QObject::connect(&main, &MainForm::InfoTextChanged, &form, &SysTrayForm::FollowInfoText);
    main.SetInfoText(QStringLiteral("12：34：56 経過"));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return Native()->toolTip() == QStringLiteral("12：34：56 経過"); }, 3000));
    main.SetInfoText(QStringLiteral("12：34：57 経過"));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return Native()->toolTip() == QStringLiteral("12：34：57 経過"); }, 3000));
}

} // namespace
} // namespace kalvora
