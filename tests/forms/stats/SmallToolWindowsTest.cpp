#include "forms/stats/CalculatorWindow.h"
#include "forms/stats/SetupDialog.h"
#include "forms/stats/SysInfoWindow.h"

#include "runtime/RunState.h"
#include "shell/WindowCoordinator.h"
#include "storage/RegistryRecords.h"
#include "support/FakeClock.h"
#include "support/FaultySettingsStore.h"
#include "support/RecordingUi.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"
#include "support/qt/ScreenReader.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kalvora {
namespace {

using test::RecordingUi;

template <typename T> T* Find(QWidget& window, const char* name)
{
    T* widget = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

void Type(QLineEdit& box, const QString& text)
{
    box.selectAll();
    QTest::keyClicks(&box, text);
}

// Select-all and typing, sent where the keyboard sends them: to the widget with the focus.
void TypeIntoFocus(const QString& text)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, text);
}

// Pictures for a person to look at, under a real X server with KALVORA_SHOTS set.
void Shot(QWidget& window, const char* name)
{
    const char* folder = std::getenv("KALVORA_SHOTS");
    if (folder == nullptr || *folder == '\0')
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    window.show();
    QTest::qWait(300);
    window.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') +
                       QString::fromLatin1(name) + QStringLiteral(".png"));
}

class SetupDialogTest : public ::testing::Test {
protected:
    SetupDialogTest()
    {
        state.CurrentUser.Name = "taro";
        current.CloseMSGTime = 4.0F;
        current.Time = 777;
    }

    std::unique_ptr<SetupDialog> Open()
    {
        auto dialog = std::make_unique<SetupDialog>(current, registry, ui, windows);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    test::TempFolder home;
    RunState state;
    Locations locations{home.Path(), state.CurrentUser};
    std::unique_ptr<SqliteSettingsStore> inner = test::OpenStore(home / "Registry.db");
    test::FaultySettingsStore store{*inner};
    RegistryRecords registry{store, locations};
    RecordingUi ui;
    WindowCoordinator windows{ui};
    SystemRecord current;
};

TEST_F(SetupDialogTest, BoxesFollowTheirRules)
{
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kalvora  Setup"));
    EXPECT_TRUE(windows.Flags().Get(WindowFlag::Setup));
    auto* msg = Find<QLineEdit>(*dialog, "teMSG");
    EXPECT_EQ(msg->text(), QStringLiteral("40"));
    Type(*msg, QStringLiteral("61"));
    EXPECT_EQ(msg->text(), QStringLiteral("60"));
    EXPECT_EQ(Find<QScrollBar>(*dialog, "HScr")->value(), 60);
    Type(*msg, QStringLiteral("0"));
    EXPECT_EQ(msg->text(), QStringLiteral("1"));
    Find<QCheckBox>(*dialog, "chkCloseMSG")->setChecked(false);
    EXPECT_FALSE(msg->isEnabled());

    // Typed as a user types it; the preview is read with its caption as it changes.
    EXPECT_EQ(
        test::ReaderName(*Find<QLabel>(*dialog, "lFormat")).section(QStringLiteral("："), 0, 0),
        QStringLiteral("フォーマットの表示"));
    Find<QLineEdit>(*dialog, "teFormat")->setFocus();
    TypeIntoFocus(QStringLiteral("#Day/#Hou"));
    EXPECT_EQ(Find<QLabel>(*dialog, "lFormat")->text(), QStringLiteral("001/12"));
    EXPECT_EQ(test::ReaderName(*Find<QLabel>(*dialog, "lFormat")),
              QStringLiteral("フォーマットの表示：001/12"));

    Type(*Find<QLineEdit>(*dialog, "teTime"), QStringLiteral("1000"));
    EXPECT_EQ(Find<QLineEdit>(*dialog, "tePersent")->text(), QStringLiteral("27.77"));
    EXPECT_EQ(Find<QScrollBar>(*dialog, "HScroll")->value(), 2777);
    EXPECT_EQ(dialog->Working().DayGraphMax, 999);
    auto* scroll = Find<QScrollBar>(*dialog, "HScroll");
    EXPECT_EQ(scroll->singleStep(), 10);
    EXPECT_EQ(scroll->pageStep(), 100);

    Find<QRadioButton>(*dialog, "opGraph_1")->click();
    Type(*Find<QLineEdit>(*dialog, "teTime"), QStringLiteral("200000"));
    EXPECT_EQ(Find<QLineEdit>(*dialog, "teTime")->text(), QStringLiteral("129600"));
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, "最大値は 129600 です。");
    EXPECT_EQ(ui.boxes.back().owner, "fSetup");

    auto* overlap = Find<QLineEdit>(*dialog, "teOverLapTime");
    Type(*overlap, QStringLiteral("-40000"));
    EXPECT_EQ(overlap->text(), QStringLiteral("-32768"));
    EXPECT_EQ(dialog->Working().OverLapTime, -32768);
}

// A screen reader's Toggle on a graph button edits that graph's maximum from then on.
TEST_F(SetupDialogTest, TheGraphButtonsFollowTheirState)
{
    current.MonthGraphMax = 43200;
    current.YearGraphMax = 2678400 * 3 / 2;
    auto dialog = Open();
    const struct {
        const char* button;
        const char* seconds;
        const char* percent;
    } cases[] = {{"opGraph_1", "43200", "50.00"},
                 {"opGraph_2", "4017600", "150.00"},
                 {"opGraph_0", "3600", "100.00"}};
    for (const auto& c : cases) {
        auto* button = Find<QRadioButton>(*dialog, c.button);
        ASSERT_TRUE(test::ReaderAction(*button, QAccessibleActionInterface::toggleAction()));
        EXPECT_TRUE(button->isChecked()) << c.button;
        EXPECT_EQ(Find<QLineEdit>(*dialog, "teTime")->text(), QString::fromLatin1(c.seconds))
            << c.button;
        EXPECT_EQ(Find<QLineEdit>(*dialog, "tePersent")->text(), QString::fromLatin1(c.percent))
            << c.button;
    }
    // The maximum typed now is the year's, after a keyboard choice.
    Find<QRadioButton>(*dialog, "opGraph_2")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    Type(*Find<QLineEdit>(*dialog, "tePersent"), QStringLiteral("50"));
    EXPECT_EQ(dialog->Working().YearGraphMax, 1339200);
    EXPECT_EQ(dialog->Working().DayGraphMax, current.DayGraphMax);
}

TEST_F(SetupDialogTest, CancelChangesNothing)
{
    const SystemRecord before = current;
    auto dialog = Open();
    Find<QCheckBox>(*dialog, "chkMSG")->setChecked(!current.MSG);
    Type(*Find<QLineEdit>(*dialog, "teOverLapTime"), QStringLiteral("99"));
    Find<QPushButton>(*dialog, "comCancel")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(current, before);
    EXPECT_TRUE(test::SettingKeys(*inner, "Personal\\taro\\System").empty());
    EXPECT_FALSE(windows.Flags().Get(WindowFlag::Setup));
}

TEST_F(SetupDialogTest, OkStoresTheOptionsAndAFailedSaveKeepsTheDialogOpen)
{
    auto dialog = Open();
    Find<QCheckBox>(*dialog, "chkMSG")->setChecked(true);
    Type(*Find<QLineEdit>(*dialog, "teOverLapTime"), QStringLiteral("12"));
    auto* lockPause = Find<QCheckBox>(*dialog, "chkLockPause");
    EXPECT_FALSE(lockPause->isChecked()) << "off unless asked for";
    EXPECT_EQ(lockPause->text(), QStringLiteral("画面のロック中は計測しない"));
    QTest::mouseClick(lockPause, Qt::LeftButton);

    store.FailAfter(0);
    Find<QPushButton>(*dialog, "comEnter")->click();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(ui.boxes[0].text.rfind("設定を保存できません。", 0), 0U);
    EXPECT_EQ(current.OverLapTime, SystemRecord{}.OverLapTime);

    store.Heal();
    Find<QPushButton>(*dialog, "comEnter")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(current.OverLapTime, 12);
    EXPECT_TRUE(current.MSG);
    EXPECT_TRUE(current.PauseWhileLocked);
    EXPECT_EQ(current.Time, 777);
    const auto stored = registry.ReadSystem();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, current);
}

TEST(SysInfoWindowTest, TellsTheUnitAndCountsTheTimeOn)
{
    RunState state;
    state.CurrentSystem.Start = {1996, 5, 18, 19, 56, 0};
    state.CurrentSystem.StartingTimes = 10;
    state.CurrentSystem.EndingTimes = 7;
    state.CurrentSystem.Time = 3725;
    test::FakeClock clock;
    clock.SetNow({1996, 5, 18, 22, 0, 0});
    OpenWindowFlags flags;
    {
        SysInfoWindow window(state, clock, flags);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("System Infomation"));
        EXPECT_TRUE(flags.Get(WindowFlag::SysInfo));
        EXPECT_EQ(Find<QLabel>(window, "Label_3")->text(), QStringLiteral("10"));
        EXPECT_EQ(Find<QLabel>(window, "Label_9")->text(), QStringLiteral("2"));
        EXPECT_EQ(Find<QLabel>(window, "Label_0")->text(), QStringLiteral("20.00"));
        EXPECT_EQ(Find<QLabel>(window, "Label_7")->text(), QStringLiteral("1996/5/18  19:56:0"));
        EXPECT_EQ(Find<QLabel>(window, "lDay1")->text(), QStringLiteral("測定開始日です。"));
        EXPECT_TRUE(Find<QLabel>(window, "Label_8")->isHidden());
        EXPECT_EQ(Find<QLabel>(window, "Label_6")->text(), QStringLiteral("5"));
        state.CurrentSystem.Time = 3726;
        state.CurrentSystem.StartingTimes = 11;
        window.Refresh();
        EXPECT_EQ(Find<QLabel>(window, "Label_6")->text(), QStringLiteral("6"));
        EXPECT_EQ(Find<QLabel>(window, "Label_3")->text(), QStringLiteral("10"));
        Shot(window, "sysinfo");
    }
    EXPECT_FALSE(flags.Get(WindowFlag::SysInfo));

    clock.SetNow({1996, 5, 19, 0, 0, 0});
    SysInfoWindow nextDay(state, clock, flags);
    EXPECT_EQ(Find<QLabel>(nextDay, "lDay1")->text(), QStringLiteral("計測開始から"));
    EXPECT_EQ(Find<QLabel>(nextDay, "Label_8")->text(), QStringLiteral("2"));
}

// A reader hears the caption and the number, and hears the number change.
TEST(SysInfoWindowTest, AScreenReaderHearsEachCaptionWithItsValue)
{
    RunState state;
    state.CurrentSystem.Start = {1996, 5, 18, 19, 56, 0};
    state.CurrentSystem.StartingTimes = 10;
    state.CurrentSystem.EndingTimes = 7;
    state.CurrentSystem.Time = 3725;
    test::FakeClock clock;
    clock.SetNow({1996, 5, 20, 22, 0, 0});
    OpenWindowFlags flags;
    SysInfoWindow window(state, clock, flags);
    window.show();
    const std::pair<const char*, const char*> names[] = {
        {"Label_3", "起動回数：10"},
        {"Label_9", "ダウン回数：2"},
        {"Label_0", "ダウンの確率：20.00"},
        {"Label_4", "累計時間：1"},
        {"Label_5", "累計分：2"},
        {"Label_6", "累計秒：5"},
        {"Label_7", "計測開始日時：1996/5/18  19:56:0"},
        {"Label_8", "計測日数：3"}};
    for (const auto& [label, name] : names)
        EXPECT_EQ(test::ReaderName(*Find<QLabel>(window, label)), QString::fromUtf8(name)) << label;

    state.CurrentSystem.Time = 3726;
    window.Refresh();
    EXPECT_EQ(test::ReaderName(*Find<QLabel>(window, "Label_6")), QStringLiteral("累計秒：6"));
}

TEST(CalculatorWindowTest, AnswersAsTypedAndStartsOnTop)
{
    CalculatorWindow window;
    window.Open();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("計算機"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    auto* answer = Find<QLineEdit>(window, "teAnswer");
    EXPECT_EQ(answer->text(), QStringLiteral("0秒"));
    Type(*Find<QLineEdit>(window, "teTime_0"), QStringLiteral("1"));
    Type(*Find<QLineEdit>(window, "teTime_1"), QStringLiteral("30"));
    EXPECT_EQ(answer->text(), QStringLiteral("1時間30分0秒"));
    Find<QCheckBox>(window, "chkUse_0")->click();
    Find<QCheckBox>(window, "chkUse_2")->click();
    EXPECT_EQ(answer->text(), QStringLiteral("90分"));
    Type(*Find<QLineEdit>(window, "teTime_1"), QStringLiteral("3x0"));
    EXPECT_EQ(Find<QLineEdit>(window, "teTime_1")->text(), QStringLiteral("30")); // key filter
    Find<QCheckBox>(window, "chkPos")->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    Shot(window, "calculator");
}

TEST_F(SetupDialogTest, Screenshot)
{
    if (std::getenv("KALVORA_SHOTS") == nullptr)
        GTEST_SKIP() << "KALVORA_SHOTS not set";
    auto dialog = Open();
    Shot(*dialog, "setup");
}

} // namespace
} // namespace kalvora
