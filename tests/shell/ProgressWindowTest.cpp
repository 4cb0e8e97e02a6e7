#include "runtime/OpenWindowFlags.h"
#include "shell/QtUi.h"
#include "shell/WindowRegistry.h"
#include "storage/SystemRecords.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace kalvora {
namespace {

class ProgressWindowTest : public ::testing::Test {
protected:
    ProgressWindowTest()
    {
        owner.setObjectName(QStringLiteral("fSysEdit"));
        WindowRegistry::Register(owner);
        owner.show();
    }

    OpenWindowFlags flags;
    SystemRecord system;
    QWidget owner;
    QtUi ui{flags, [this]() -> const SystemRecord& { return system; }, nullptr};

    ProgressWindow* Window() const { return ui.Progress().Window(); }
    template <typename T> T& Child(const char* name) const
    {
        return *Window()->findChild<T*>(QString::fromLatin1(name));
    }
    int BottomOf(const char* name) const
    {
        const auto& widget = Child<QWidget>(name);
        return widget.y() + widget.height();
    }
};

TEST_F(ProgressWindowTest, StagesGrowTheWindowAndTheOwnerComesBack)
{
    ui.ShowProgress("fSysEdit", "レコードを並べ替えています");
    ASSERT_NE(Window(), nullptr);
    EXPECT_FALSE(owner.isVisible());
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(Window()->objectName(), QStringLiteral("fProcess"));
    EXPECT_EQ(Window()->windowTitle(), QStringLiteral("Inform Process"));
    EXPECT_FALSE(Window()->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(Window()->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(Child<QLabel>("lMSG_1").text(), QStringLiteral("レコードを並べ替えています"));
    EXPECT_EQ(Window()->height(), BottomOf("lMSG_1") + 8);
    EXPECT_TRUE(Child<QLabel>("lMSG_2").isHidden());
    const int level1 = Window()->height();

    ui.BeginStage("読み込み中");
    EXPECT_EQ(ui.Progress().Level(), 2);
    EXPECT_EQ(Child<QLabel>("lMSG_2").text(), QStringLiteral("読み込み中"));
    EXPECT_TRUE(Child<QProgressBar>("PBar_2").isVisible());
    EXPECT_FALSE(Child<QProgressBar>("PBar_2").isEnabled());
    EXPECT_TRUE(Child<QProgressBar>("PBar_3").isHidden());
    EXPECT_EQ(Window()->height(), BottomOf("PBar_2") + 8);
    const int level2 = Window()->height();

    ui.BeginStage("書き込み中");
    EXPECT_EQ(Child<QLabel>("lMSG_3").text(), QStringLiteral("書き込み中"));
    EXPECT_TRUE(Child<QProgressBar>("PBar_3").isVisible());
    EXPECT_EQ(Window()->height(), BottomOf("PBar_3") + 8);
    EXPECT_LT(level1, level2);
    EXPECT_LT(level2, Window()->height());

    ui.SetStageText("書き込み中 2/3");
    EXPECT_EQ(Child<QLabel>("lMSG_3").text(), QStringLiteral("書き込み中 2/3"));
    EXPECT_EQ(Child<QLabel>("lMSG_2").text(), QStringLiteral("読み込み中"));

    ui.EndStage();
    EXPECT_EQ(Window()->height(), level2);
    EXPECT_TRUE(Child<QProgressBar>("PBar_3").isHidden());
    ui.EndStage();
    EXPECT_EQ(Window()->height(), level1);
    EXPECT_TRUE(ui.Progress().IsShown());

    ui.EndStage();
    EXPECT_FALSE(ui.Progress().IsShown());
    EXPECT_EQ(Window(), nullptr);
    EXPECT_TRUE(owner.isVisible());
}

TEST_F(ProgressWindowTest, SetProgressFillsMissingArgumentsFromTheBar)
{
    struct Case {
        std::optional<int> value, min, max;
        int low, high, shown;
        bool enabled;
    };
    const Case cases[] = {
        {5, 5, 5, 5, 6, 5, true}, // an empty range becomes one step wide
        {3, 0, 10, 0, 10, 3, true},
        {7, std::nullopt, std::nullopt, 0, 10, 7, true},
        {std::nullopt, 2, std::nullopt, 2, 10, 7, true},
        {std::nullopt, std::nullopt, std::nullopt, 2, 10, 7, false}, // no argument: disabled
        {50, std::nullopt, std::nullopt, 2, 10, 10, true},           // outside: pinned
        {std::nullopt, 20, std::nullopt, 20, 21, 20, true},
    };
    ui.ShowProgress("fSysEdit", "進行");
    ui.BeginStage("段階");
    const auto& bar = Child<QProgressBar>("PBar_2");
    for (const Case& c : cases) {
        ui.SetProgress(c.value, c.min, c.max);
        EXPECT_EQ(bar.minimum(), c.low);
        EXPECT_EQ(bar.maximum(), c.high);
        EXPECT_EQ(bar.value(), c.shown);
        EXPECT_EQ(bar.isEnabled(), c.enabled);
    }

    ui.BeginStage("次");
    ui.SetProgress(1, 0, 4);
    EXPECT_EQ(Child<QProgressBar>("PBar_3").value(), 1);
    EXPECT_EQ(bar.maximum(), 21); // only the innermost stage moves
}

TEST_F(ProgressWindowTest, CallsWithoutAWindowDoNothing)
{
    ui.BeginStage("なし");
    ui.SetStageText("なし");
    ui.SetProgress(1, 0, 2);
    ui.EndStage();
    ui.CloseProgress();
    EXPECT_FALSE(ui.Progress().IsShown());
    EXPECT_EQ(Window(), nullptr);
    EXPECT_TRUE(owner.isVisible());

    ui.ShowProgress("fSysEdit", "一度");
    ui.CloseProgress();
    ui.BeginStage("閉じた後");
    ui.EndStage();
    EXPECT_EQ(Window(), nullptr);
    EXPECT_TRUE(owner.isVisible());
}

TEST_F(ProgressWindowTest, StagesBeyondTheSecondAreCountedButNotShown)
{
    ui.ShowProgress("fSysEdit", "深い");
    ui.BeginStage("一");
    ui.BeginStage("二");
    const int level3 = Window()->height();
    ui.BeginStage("三");
    EXPECT_EQ(ui.Progress().Level(), 4);
    EXPECT_EQ(Window()->height(), level3);
    ui.SetProgress(1, 0, 2); // no bar at this level
    EXPECT_FALSE(Child<QProgressBar>("PBar_3").isEnabled());

    ui.EndStage();
    EXPECT_EQ(ui.Progress().Level(), 3);
    EXPECT_EQ(Window()->height(), level3);
}

TEST_F(ProgressWindowTest, ShowingAgainReplacesOrKeepsTheWindow)
{
    ui.ShowProgress("fSysEdit", "最初");
    ui.BeginStage("段階");
    ProgressWindow* first = Window();

    ui.ShowProgress("fSysEdit", "続き", false);
    EXPECT_EQ(Window(), first);
    EXPECT_EQ(ui.Progress().Level(), 1);
    EXPECT_EQ(Child<QLabel>("lMSG_1").text(), QStringLiteral("続き"));
    EXPECT_TRUE(Child<QProgressBar>("PBar_2").isHidden());

    ui.ShowProgress("fSysEdit", "新規");
    EXPECT_NE(Window(), nullptr);
    EXPECT_FALSE(owner.isVisible());
    ui.CloseProgress();
    EXPECT_TRUE(owner.isVisible());
}

TEST_F(ProgressWindowTest, AHiddenOwnerStaysHiddenAndAnUnknownOwnerIsNone)
{
    owner.hide();
    ui.ShowProgress("fSysEdit", "隠れた持ち主");
    ui.CloseProgress();
    EXPECT_FALSE(owner.isVisible());

    owner.show();
    ui.ShowProgress("fNoSuchWindow", "持ち主なし");
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_TRUE(owner.isVisible());
    ui.CloseProgress();
}

} // namespace
} // namespace kalvora
