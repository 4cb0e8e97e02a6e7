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

using Lines = std::vector<std::string>;

const Lines kNoTrayNotice{
    "",
    "通知領域（システムトレイ）が見つからないため、アイコンを表示できません。計測はこのまま続けま"
    "す。",
    "終了するには、端末で「kalvoctl stop」を実行するか、kalvo に SIGTERM を送ってください。"};

TEST(SysTrayFormNoticeTest, NoNotificationAreaIsToldOnceWithTheWaysToEnd)
{
    constexpr int kNoticeMs = 80;
    struct Case {
        const char* what;
        bool trayAtStart;
        int trayComesAfterMs; // -1: never
        int pollMs;
        int noticeMs;
        bool told;
    };
    const Case cases[] = {
        {"no notification area", false, -1, kFastPollMs, kNoticeMs, true},
        {"a notification area from the start", true, -1, kFastPollMs, kNoticeMs, false},
        // Between two looks of the poll: the notice looks once more first.
        {"one that comes just before the notice", false, kNoticeMs / 2, 60000, kNoticeMs, false},
        {"headless", false, -1, kFastPollMs, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunState state;
        test::RecordingUi ui;
        WindowCoordinator windows{ui};
        test::RecordingLauncher launcher;
        CommandMenu menu{state, ui, windows, launcher, HelpLocation{std::nullopt, "Kalvo.html"}};
        bool available = c.trayAtStart;
        SysTrayForm form{menu, [&available] { return available; }, c.pollMs, c.noticeMs};
        form.ResetTrayIcon();
        if (c.trayComesAfterMs >= 0) {
            QTest::qWait(c.trayComesAfterMs);
            available = true;
        }
        if (c.told) {
            ASSERT_TRUE(QTest::qWaitFor([&ui] { return !ui.messages.empty(); }, 5000));
            EXPECT_EQ(ui.messages, kNoTrayNotice);
            EXPECT_EQ(ui.calls.back(), "ShowMessage " + kNoTrayNotice.back() + " @0")
                << "stays until closed by hand";
            // A restart of measurement re-adds the icon; that is no news.
            form.ResetTrayIcon();
        }
        QTest::qWait(3 * kNoticeMs);
        EXPECT_EQ(ui.messages, c.told ? kNoTrayNotice : Lines{});
        EXPECT_EQ(form.Tray().IsAdded(0), available);
    }
}

} // namespace
} // namespace kalvora
