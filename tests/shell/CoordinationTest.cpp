#include "shell/WindowCoordinator.h"
#include "support/RecordingUi.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kalvora {
namespace {

using Lines = std::vector<std::string>;

const std::string kRefusal =
    "システムに関係するウインドウがロードされています。ウインドウにより、システム情報が書き換わる可"
    "能性があるため、このままでは表示できません。システムウインドウを閉じてから、再試行してください"
    "。";

// A general window as the real ones behave: its flag follows load and close, and what it shows
// is one text box.
class TestWindow : public QWidget {
public:
    TestWindow(OpenWindowFlags& flags, WindowFlag flag) : m_flags(flags), m_flag(flag)
    {
        box = new QLineEdit(this);
    }
    void Open(const QString& text)
    {
        box->setText(text);
        show();
        m_flags.Set(m_flag, true);
    }
    void Close()
    {
        hide();
        box->clear(); // a closed window keeps nothing
        m_flags.Set(m_flag, false);
    }

    GeneralWindowRegistration Registration()
    {
        GeneralWindowRegistration r = *GeneralWindowLines(m_flag);
        r.saveState = [this] { return std::any(box->text()); };
        r.close = [this] { Close(); };
        r.reopen = [this](const std::any& state) { Open(std::any_cast<QString>(state)); };
        return r;
    }

    QLineEdit* box;

private:
    OpenWindowFlags& m_flags;
    WindowFlag m_flag;
};

class CoordinationTest : public ::testing::Test {
protected:
    test::RecordingUi ui;
    WindowCoordinator windows{ui};
    TestWindow day{windows.Flags(), WindowFlag::DayGraph};
    TestWindow talk{windows.Flags(), WindowFlag::Talk};

    void SetUp() override
    {
        // Registered out of order: the closing order is the program's, not the registration's.
        ASSERT_TRUE(windows.RegisterGeneralWindow(talk.Registration()));
        ASSERT_TRUE(windows.RegisterGeneralWindow(day.Registration()));
    }

    void OpenSetup()
    {
        windows.Flags().Set(WindowFlag::Setup, true);
        windows.ToggleGeneralWindows();
    }
    void CloseSetup()
    {
        windows.Flags().Set(WindowFlag::Setup, false);
        windows.ToggleGeneralWindows();
    }
};

TEST_F(CoordinationTest, SystemWindowClosesGeneralWindowsAndReopensThemAsTheyWere)
{
    day.Open(QStringLiteral("2024 1 5 13"));
    talk.Open(QStringLiteral("ピヨ：こんにちは"));

    OpenSetup();
    EXPECT_EQ(
        ui.messages,
        (Lines{"", "システム情報を書き換えるためデータや一般ウインドウを閉じさせていただきます。",
               "日別データを閉じさせていただきました。", "ピヨとの会話を閉じさせていただきました。",
               "", "今閉じたウインドウは処理を終了後、再度自動で開きます。"}));
    EXPECT_FALSE(day.isVisible());
    EXPECT_FALSE(talk.isVisible());
    EXPECT_FALSE(windows.Flags().Get(WindowFlag::DayGraph));
    EXPECT_TRUE(windows.GeneralWindowsClosed());

    ui.messages.clear();
    CloseSetup();
    EXPECT_EQ(ui.messages,
              (Lines{"", "閉じたウインドウを再表示します。", "日別データを開いています。",
                     "ピヨとの会話を開いています。", "全てのウインドウを再表示しました。"}));
    EXPECT_TRUE(day.isVisible());
    EXPECT_EQ(day.box->text(), QStringLiteral("2024 1 5 13"));
    EXPECT_EQ(talk.box->text(), QStringLiteral("ピヨ：こんにちは"));
    EXPECT_TRUE(windows.Flags().Get(WindowFlag::Talk));
    EXPECT_FALSE(windows.GeneralWindowsClosed());

    // The hourglass shows for each toggle and the pointer is back afterwards.
    EXPECT_EQ(ui.calls.front(), "PushPointer 11");
    EXPECT_EQ(ui.calls.back(), "PopPointer");
    EXPECT_TRUE(ui.pointerStack.empty());
    EXPECT_EQ(ui.pointer, kPointerDefault);
}

TEST_F(CoordinationTest, WithoutGeneralWindowsNothingIsSaidEitherWay)
{
    OpenSetup();
    CloseSetup();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(day.isVisible());
}

TEST_F(CoordinationTest, OnlyTheWindowsThatWereOpenComeBack)
{
    talk.Open(QStringLiteral("話"));
    OpenSetup();
    ui.messages.clear();
    CloseSetup();
    EXPECT_EQ(ui.messages,
              (Lines{"", "閉じたウインドウを再表示します。", "ピヨとの会話を開いています。",
                     "全てのウインドウを再表示しました。"}));
    EXPECT_FALSE(day.isVisible());
}

TEST_F(CoordinationTest, MessageAndPasswordWindowsAreNeverClosed)
{
    for (const WindowFlag flag : {WindowFlag::Message, WindowFlag::PassWord, WindowFlag::Setup})
        EXPECT_FALSE(
            windows.RegisterGeneralWindow(GeneralWindowRegistration{flag, "x", "y", {}, {}, {}}))
            << static_cast<int>(flag);
    EXPECT_FALSE(GeneralWindowLines(WindowFlag::Message).has_value());

    windows.Flags().Set(WindowFlag::Message, true);
    windows.Flags().Set(WindowFlag::PassWord, true);
    OpenSetup();
    EXPECT_TRUE(windows.Flags().Get(WindowFlag::Message));
    EXPECT_TRUE(windows.Flags().Get(WindowFlag::PassWord));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CoordinationTest, SessionEndWhileASystemWindowIsOpenReopensNothing)
{
    day.Open(QStringLiteral("2024 1 5 13"));
    OpenSetup();
    ui.messages.clear();

    windows.EndSession();
    CloseSetup();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(day.isVisible());
    EXPECT_FALSE(windows.Flags().Get(WindowFlag::DayGraph));
}

TEST_F(CoordinationTest, AWindowGoneMeanwhileLeavesTheOthersReopened)
{
    day.Open(QStringLiteral("日"));
    talk.Open(QStringLiteral("話"));
    OpenSetup();
    windows.UnregisterGeneralWindow(WindowFlag::DayGraph);
    CloseSetup();
    EXPECT_FALSE(day.isVisible());
    EXPECT_TRUE(talk.isVisible());
    EXPECT_EQ(talk.box->text(), QStringLiteral("話"));
}

TEST_F(CoordinationTest, GatesRefuseWhileASystemWindowIsOpen)
{
    EXPECT_TRUE(windows.GeneralGate());
    EXPECT_TRUE(windows.SystemGate(WindowFlag::SysEdit));
    EXPECT_TRUE(ui.messages.empty());

    windows.Flags().Set(WindowFlag::Setup, true);
    EXPECT_TRUE(windows.SystemGate(WindowFlag::Setup)); // the open one comes forward
    EXPECT_TRUE(ui.messages.empty());

    struct Case {
        bool (*ask)(WindowCoordinator&);
    };
    for (const Case c :
         {Case{[](WindowCoordinator& w) { return w.GeneralGate(); }},
          Case{[](WindowCoordinator& w) { return w.SystemGate(WindowFlag::SysEdit); }},
          Case{[](WindowCoordinator& w) { return w.SystemGate(WindowFlag::Maintenance); }}}) {
        ui.messages.clear();
        EXPECT_FALSE(c.ask(windows));
        EXPECT_EQ(ui.messages, (Lines{"", kRefusal}));
    }
}

} // namespace
} // namespace kalvora
