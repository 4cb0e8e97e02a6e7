#include "runtime/OpenWindowFlags.h"
#include "shell/QtUi.h"
#include "storage/SystemRecords.h"

#include <QApplication>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvora {
namespace {

class MessageWindowTest : public ::testing::Test {
protected:
    OpenWindowFlags flags;
    SystemRecord system;
    std::vector<std::string> journal;
    QtUi ui{flags, [this]() -> const SystemRecord& { return system; },
            [this](std::string_view line) { journal.emplace_back(line); }};

    MessageWindow& Window()
    {
        MessageWindow* window = ui.Messages();
        if (window == nullptr)
            throw std::runtime_error("no message window");
        return *window;
    }
    QString Text()
    {
        return Window().findChild<QPlainTextEdit*>(QStringLiteral("teMSG"))->toPlainText();
    }
    QPushButton& Manual() { return *Window().findChild<QPushButton*>(QStringLiteral("comManual")); }
    QTimer& CloseTimer() { return *Window().findChild<QTimer*>(QStringLiteral("timClose")); }
};

TEST_F(MessageWindowTest, EachLineStartsOnANewLineAndGoesToTheJournal)
{
    ui.ShowMessage("ユーザー「太郎」で計測を開始します。");
    ui.ShowMessage();
    ui.ShowMessage("一行目\r\n二行目", 0);

    EXPECT_EQ(Text(), QStringLiteral("\nユーザー「太郎」で計測を開始します。\n\n一行目\n二行目"));
    EXPECT_EQ(journal, (std::vector<std::string>{"ユーザー「太郎」で計測を開始します。", "",
                                                 "一行目\n二行目"}));

    MessageWindow& window = Window();
    EXPECT_EQ(window.objectName(), QStringLiteral("fMSG"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("メッセージ"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.Get(WindowFlag::Message));
    EXPECT_EQ(Manual().text(), QStringLiteral("手動で閉じる"));
    const auto* box = window.findChild<QPlainTextEdit*>(QStringLiteral("teMSG"));
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(QFontInfo(box->font()).family(), QStringLiteral("IPAPGothic"));
}

// A burst as long as the record check's goes in as a batch: every line, in order, in the box
// once the event loop runs, and in Text() at once.
TEST_F(MessageWindowTest, ABurstOfLinesArrivesWholeAndInOrder)
{
    QString want;
    for (int i = 0; i < 500; ++i) {
        const std::string line = "No." + std::to_string(i + 1) + " のレコードは異常ありません。";
        ui.ShowMessage(line, 0);
        want += QLatin1Char('\n') + QString::fromStdString(line);
    }
    EXPECT_EQ(Window().Text(), want);
    ui.ShowMessage("チェックは終了しました。");
    want += QStringLiteral("\nチェックは終了しました。");
    QApplication::processEvents();
    EXPECT_EQ(Text(), want);
    EXPECT_EQ(journal.size(), 501U);
}

TEST_F(MessageWindowTest, CloseTimeZeroKeepsTheWindowAndDisablesManualClose)
{
    ui.ShowMessage("自動", 50);
    ASSERT_TRUE(Manual().isEnabled());
    ui.ShowMessage("Kalvora Version 2.10", 0);

    EXPECT_FALSE(Manual().isEnabled());
    EXPECT_FALSE(CloseTimer().isActive());
    EXPECT_FALSE(ui.WaitMessageClosed(150));
    EXPECT_TRUE(Window().isVisible());
}

TEST_F(MessageWindowTest, EveryLineRestartsTheFullCountdown)
{
    ui.ShowMessage("一", 300);
    EXPECT_TRUE(Manual().isEnabled());
    EXPECT_EQ(CloseTimer().interval(), 300);
    QTest::qWait(150);
    const int before = CloseTimer().remainingTime();

    ui.ShowMessage("二", 300);
    EXPECT_GT(CloseTimer().remainingTime(), before);

    QSignalSpy closed(&ui, &QtUi::MessageWindowClosed);
    ASSERT_TRUE(closed.wait(2000));
    EXPECT_EQ(ui.Messages(), nullptr);
    EXPECT_FALSE(flags.Get(WindowFlag::Message));
}

TEST_F(MessageWindowTest, DefaultCloseTimeComesFromCloseMsgTime)
{
    system.CloseMSGTime = 0.25F;
    ui.ShowMessage("既定");
    EXPECT_EQ(CloseTimer().interval(), 250);

    system.CloseMSGTime = 0.0F;
    ui.ShowMessage("閉じない");
    EXPECT_FALSE(CloseTimer().isActive());
    EXPECT_FALSE(Manual().isEnabled());
}

TEST_F(MessageWindowTest, CloseMsgFalseNeverStartsTheTimer)
{
    system.CloseMSG = false;
    ui.ShowMessage("残る", 50);

    EXPECT_FALSE(CloseTimer().isActive());
    EXPECT_FALSE(Manual().isEnabled()); // keeps the state it had
    EXPECT_FALSE(ui.WaitMessageClosed(150));
}

TEST_F(MessageWindowTest, CloseMsgSwitchedOffDuringTheCountdownKeepsTheWindow)
{
    ui.ShowMessage("途中", 50);
    system.CloseMSG = false;

    EXPECT_FALSE(ui.WaitMessageClosed(200));
    EXPECT_FALSE(CloseTimer().isActive());
}

TEST_F(MessageWindowTest, ManualCloseStopsTheCountdown)
{
    ui.ShowMessage("手動", 50);
    Manual().click();

    EXPECT_FALSE(Manual().isEnabled());
    EXPECT_FALSE(CloseTimer().isActive());
    EXPECT_FALSE(ui.WaitMessageClosed(150));
}

TEST_F(MessageWindowTest, ClosingDiscardsTheTextAndTheNextLineOpensAFreshWindow)
{
    EXPECT_TRUE(ui.WaitMessageClosed());

    ui.ShowMessage("古い行", 0);
    Window().close();
    EXPECT_EQ(ui.Messages(), nullptr);
    EXPECT_FALSE(flags.Get(WindowFlag::Message));

    ui.ShowMessage("新しい行", 0);
    EXPECT_EQ(Text(), QStringLiteral("\n新しい行"));
    EXPECT_TRUE(flags.Get(WindowFlag::Message));
}

TEST_F(MessageWindowTest, WaitKeepsEventsRunningUntilTheTimerCloses)
{
    ui.ShowMessage("終了します。", 50);
    EXPECT_TRUE(ui.WaitMessageClosed(2000));
    EXPECT_FALSE(flags.Get(WindowFlag::Message));
}

} // namespace
} // namespace kalvora
