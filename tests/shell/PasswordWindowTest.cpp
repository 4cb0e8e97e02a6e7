#include "shell/PasswordWindow.h"

#include "base/PasswordDigest.h"
#include "forms/ToolWindows.h"
#include "runtime/OpenWindowFlags.h"
#include "runtime/RunState.h"
#include "shell/CommandMenu.h"
#include "shell/QtUi.h"
#include "shell/WindowCoordinator.h"
#include "support/PrivateDesktop.h"
#include "support/RecorderFixture.h"
#include "support/RecordingUi.h"
#include "support/RunCommand.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace kalvora {
namespace {

using test::RecordingUi;
using Lines = std::vector<std::string>;

QLineEdit* Text(QWidget& window, int half)
{
    return window.findChild<QLineEdit*>(QStringLiteral("tePass_%1").arg(half));
}

QScrollBar* Bar(QWidget& window, int half)
{
    return window.findChild<QScrollBar*>(QStringLiteral("HScr_%1").arg(half));
}

QPushButton* EnterButton(QWidget& window)
{
    return window.findChild<QPushButton*>(QStringLiteral("comEnter"));
}

// Types over the whole half. Characters without a key of their own (full-width digits, kana)
// arrive as an input method would deliver them from a keyboard.
void Type(QLineEdit& text, const QString& keys)
{
    text.selectAll();
    for (const QChar c : keys) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(&text, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&text, &press);
    }
}

// Runs `act` on the input-mode window once it is up; `act` must close it.
void WhenAsked(std::function<void(PasswordWindow&)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<PasswordWindow*>(widget);
            if (window == nullptr || !window->isVisible() || !window->IsInputMode())
                continue;
            act(*window);
            if (window->isVisible()) {
                ADD_FAILURE() << "the password window was left open";
                window->reject();
            }
            return;
        }
        ADD_FAILURE() << "no password window is up";
    });
}

class PasswordWindowTest : public ::testing::Test {
protected:
    PasswordWindowTest()
    {
        state.CurrentUser.UsePassWord = true;
        state.CurrentUser.CheckGraph = true;
        state.CurrentUser.PassWord = DigestPassword(12345678, PasswordKind::User);
        owner.setObjectName(QStringLiteral("fUserEdit"));
        owner.setGeometry(100, 80, 500, 400);
        owner.show();
    }

    RunState state;
    OpenWindowFlags flags;
    RecordingUi ui;
    QWidget owner;
};

TEST_F(PasswordWindowTest, LockModeShowsItsControlsAndKeepsItsOpenFlag)
{
    {
        PasswordWindow window(state, ui, flags);
        EXPECT_TRUE(flags.Get(WindowFlag::PassWord));
        EXPECT_EQ(window.objectName(), QStringLiteral("fPassWord"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Password"));
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                  QStringLiteral("パスワードを入力してください。"));
        EXPECT_EQ(EnterButton(window)->text(), QStringLiteral("決定"));
        EXPECT_TRUE(window.Tag().isEmpty());
        EXPECT_FALSE(window.IsInputMode());
        for (int half = 0; half < 2; ++half) {
            SCOPED_TRACE(half);
            EXPECT_EQ(Text(window, half)->text(), QStringLiteral("5000"));
            EXPECT_EQ(QFontInfo(Text(window, half)->font()).family(), QStringLiteral("IPAGothic"));
            EXPECT_EQ(Text(window, half)->font().pointSize(), 12);
            EXPECT_EQ(Bar(window, half)->minimum(), 0);
            EXPECT_EQ(Bar(window, half)->maximum(), 9999);
            EXPECT_EQ(Bar(window, half)->value(), 5000);
            EXPECT_EQ(Bar(window, half)->orientation(), Qt::Horizontal);
        }
        window.show();
        window.close();
        EXPECT_FALSE(flags.Get(WindowFlag::PassWord));
        flags.Set(WindowFlag::PassWord, true);
    }
    EXPECT_TRUE(flags.Get(WindowFlag::PassWord)) << "a closed window clears the flag only once";
}

TEST_F(PasswordWindowTest, OnlyDigitsAndBackspaceGetIntoAHalfAndItStaysBelow10000)
{
    struct Case {
        const char* keys;
        const char* text;
        int bar;
    };
    const Case cases[] = {
        {"12345", "9999", 9999}, {"a1b2!", "12", 12}, {"0042", "0042", 42},
        {"１２ー3", "3", 3},     {"-7.5", "75", 75},  {"99999", "9999", 9999},
    };
    PasswordWindow window(state, ui, flags);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Type(*Text(window, 0), QString::fromUtf8(c.keys));
        EXPECT_EQ(Text(window, 0)->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(Bar(window, 0)->value(), c.bar);
    }
    QTest::keyClick(Text(window, 0), Qt::Key_Backspace);
    EXPECT_EQ(Text(window, 0)->text(), QStringLiteral("999"));
    Text(window, 0)->selectAll();
    QTest::keyClick(Text(window, 0), Qt::Key_Backspace);
    EXPECT_EQ(Text(window, 0)->text(), QString()) << "an empty half is not rewritten";
    EXPECT_EQ(Bar(window, 0)->value(), 0);
    EXPECT_EQ(Text(window, 1)->text(), QStringLiteral("5000")) << "the other half is untouched";
}

TEST_F(PasswordWindowTest, PastedTextGetsInOnlyAsDigits)
{
    PasswordWindow window(state, ui, flags);
    QLineEdit& text = *Text(window, 1);
    struct Case {
        const char* clipboard;
        const char* text;
    };
    const Case cases[] = {{"12ab", "5000"}, {"１２", "5000"}, {"777", "777"}, {"123456", "9999"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        text.setText(QStringLiteral("5000"));
        QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        text.selectAll();
        text.paste();
        EXPECT_EQ(text.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(Bar(window, 1)->value(), text.text().toInt());
    }
    text.setText(QStringLiteral("5000"));
    QApplication::clipboard()->setText(QStringLiteral("12ab"));
    text.selectAll();
    QTest::keyClick(&text, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text.text(), QStringLiteral("5000"));
}

TEST_F(PasswordWindowTest, ScrollBarAndTextAlwaysAgree)
{
    PasswordWindow window(state, ui, flags);
    Bar(window, 1)->setValue(1234);
    EXPECT_EQ(Text(window, 1)->text(), QStringLiteral("1234"));
    Bar(window, 1)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Text(window, 1)->text(), QStringLiteral("1235"));
    Bar(window, 1)->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Text(window, 1)->text(), QStringLiteral("9999"));
    Text(window, 1)->setText(QStringLiteral("0077"));
    EXPECT_EQ(Bar(window, 1)->value(), 77);
    EXPECT_EQ(Text(window, 1)->text(), QStringLiteral("0077"));
    Text(window, 1)->setText(QStringLiteral("4000000000000000000000"));
    EXPECT_EQ(Text(window, 1)->text(), QStringLiteral("9999"));
    EXPECT_EQ(Bar(window, 1)->value(), 9999);
}

TEST_F(PasswordWindowTest, EnterMovesOnAndTheFocusSelectsTheWholeHalf)
{
    PasswordWindow window(state, ui, flags);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Text(window, 0)->setFocus();
    QTest::keyClick(Text(window, 0), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), Text(window, 1));
    EXPECT_EQ(Text(window, 1)->selectedText(), QStringLiteral("5000"));
    EXPECT_EQ(Text(window, 0)->text(), QStringLiteral("5000")) << "Enter types nothing";

    QTest::keyClick(Text(window, 1), Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), EnterButton(window));
    EXPECT_TRUE(ui.boxes.empty()) << "moving to 決定 does not press it";

    // Enter on 決定 presses it: 5000-5000 is wrong, and the focus goes back to the first half.
    QTest::keyClick(EnterButton(window), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(QApplication::focusWidget(), Text(window, 0));
    EXPECT_EQ(Text(window, 0)->selectedText(), QStringLiteral("5000"));
    window.close();
}

TEST_F(PasswordWindowTest, AWrongPasswordKeepsTheWindowOpenAndLocked)
{
    PasswordWindow window(state, ui, flags);
    window.show();
    Text(window, 0)->setText(QStringLiteral("1234"));
    Text(window, 1)->setText(QStringLiteral("5677"));
    EnterButton(window)->click();
    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(ui.boxes[0].owner, "fPassWord");
    EXPECT_EQ(ui.boxes[0].text, "パスワードが違っています。");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(flags.Get(WindowFlag::PassWord));
    EXPECT_FALSE(state.Ticks.InputedPassWord);
    EXPECT_TRUE(ui.messages.empty());

    window.close();
    EXPECT_FALSE(state.Ticks.InputedPassWord) << "closing without 決定 changes nothing";
}

TEST_F(PasswordWindowTest, TheRightPasswordUnlocksAndClosesWhateverTheLeadingZeros)
{
    struct Case {
        std::int32_t stored;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {DigestPassword(12345678, PasswordKind::User), "1234", "5678"},
        {DigestPassword(5, PasswordKind::User), "", "0005"},
        {DigestPassword(90000, PasswordKind::User), "0009", ""},
        {12345678, "1234", "5678"}, // a clear password of an older Users.sys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        state.CurrentUser.PassWord = c.stored;
        state.Ticks.InputedPassWord = false;
        RecordingUi answers;
        PasswordWindow window(state, answers, flags);
        window.show();
        Text(window, 0)->setText(QString::fromUtf8(c.first));
        Text(window, 1)->setText(QString::fromUtf8(c.second));
        EnterButton(window)->click();
        EXPECT_TRUE(answers.boxes.empty());
        EXPECT_EQ(answers.messages,
                  (Lines{"", "パスワードを受理しました。各機能は公開されます。"}));
        EXPECT_TRUE(state.Ticks.InputedPassWord);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(flags.Get(WindowFlag::PassWord));
    }
}

TEST_F(PasswordWindowTest, TheTrayOpensOneLockWindowThatGoesAwayWhenClosed)
{
    QPointer<PasswordWindow> window = ShowPasswordLock(state, ui, flags);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(flags.Get(WindowFlag::PassWord));
    EXPECT_EQ(ShowPasswordLock(state, ui, flags), window.data()) << "brought forward";

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(flags.Get(WindowFlag::PassWord));
}

TEST_F(PasswordWindowTest, InputModeReturnsTheNumberAndStartsEmpty)
{
    QString tag, prompt, first, second;
    int firstBar = -1;
    bool modal = false;
    QRect frame;
    WhenAsked([&](PasswordWindow& window) {
        tag = window.Tag();
        prompt = window.findChild<QLabel*>(QStringLiteral("Label1"))->text();
        first = Text(window, 0)->text();
        second = Text(window, 1)->text();
        firstBar = Bar(window, 0)->value();
        modal = window.isModal();
        frame = window.frameGeometry();
        Type(*Text(window, 0), QStringLiteral("0012"));
        Type(*Text(window, 1), QStringLiteral("3456"));
        EnterButton(window)->click();
    });
    const auto number =
        AskPasswordNumber(&owner, QStringLiteral("新しいﾊﾟｽﾜｰﾄﾞを入力して下さい。"));
    EXPECT_EQ(number, std::optional<std::int32_t>(123456));
    EXPECT_EQ(tag, QStringLiteral("Created by Tesserin"));
    EXPECT_EQ(prompt, QStringLiteral("新しいﾊﾟｽﾜｰﾄﾞを入力して下さい。"));
    EXPECT_EQ(first, QString());
    EXPECT_EQ(second, QString());
    EXPECT_EQ(firstBar, 0);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(ui.boxes.empty() && ui.messages.empty());
    EXPECT_FALSE(flags.Get(WindowFlag::PassWord));
    // Over the owner, raised by a tenth of the owner's height.
    EXPECT_NEAR(frame.left(), 100 + (500 - frame.width()) / 2.0, 1.0);
    EXPECT_NEAR(frame.top(), 80 + (400 - frame.height() - 40) / 2.0, 1.0);
}

TEST_F(PasswordWindowTest, InputModeClosedWithoutEnterReturnsNothing)
{
    const std::pair<const char*, std::function<void(PasswordWindow&)>> cases[] = {
        {"close box", [](PasswordWindow& w) { w.close(); }},
        {"Escape", [](PasswordWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
    };
    for (const auto& [what, leave] : cases) {
        SCOPED_TRACE(what);
        WhenAsked([&leave = leave](PasswordWindow& window) {
            Type(*Text(window, 0), QStringLiteral("1"));
            leave(window);
        });
        EXPECT_EQ(AskPasswordNumber(&owner), std::nullopt);
    }
    WhenAsked([](PasswordWindow& window) { EnterButton(window)->click(); });
    EXPECT_EQ(AskPasswordNumber(&owner), std::optional<std::int32_t>(0))
        << "two empty halves confirm zero";
}

// A picture for a person to look at: run under a real X server with KALVORA_SHOTS set.
TEST_F(PasswordWindowTest, Screenshot)
{
    const char* folder = std::getenv("KALVORA_SHOTS");
    if (folder == nullptr || *folder == '\0')
        GTEST_SKIP() << "KALVORA_SHOTS not set";
    const QString shots = QString::fromLocal8Bit(folder);
    QDir().mkpath(shots);

    PasswordWindow* window = ShowPasswordLock(state, ui, flags);
    QTest::qWait(300);
    EXPECT_TRUE(window->grab().save(shots + QStringLiteral("/password.png")));
    window->close();

    WhenAsked([&](PasswordWindow& asked) {
        QTest::qWait(300);
        EXPECT_TRUE(asked.grab().save(shots + QStringLiteral("/password-input.png")));
        asked.reject();
    });
    AskPasswordNumber(&owner, QStringLiteral("ｴﾝﾄﾘﾊﾟｽﾜｰﾄﾞを入力して下さい"));
}

// "パスワード" as the tray runs it, with the windows the program creates on it.
class PasswordCommandTest : public ::testing::Test {
protected:
    explicit PasswordCommandTest(Ui& shown)
        : menu(world.state(), shown, windows, world.launcher), tools(world.rec(), shown, windows)
    {
        world.state().CurrentUser.UsePassWord = true;
        world.state().CurrentUser.PassWord = DigestPassword(12345678, PasswordKind::User);
        world.state().Ticks.InputedPassWord = false;
        tools.Install(menu);
    }
    PasswordCommandTest() : PasswordCommandTest(world.ui) {}
    ~PasswordCommandTest() override
    {
        for (PasswordWindow* window : OpenWindows())
            delete window;
    }

    static std::vector<PasswordWindow*> OpenWindows()
    {
        std::vector<PasswordWindow*> open;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<PasswordWindow*>(widget);
                window != nullptr && window->isVisible())
                open.push_back(window);
        return open;
    }

    test::RecorderWorld world;
    WindowCoordinator windows{world.ui};
    CommandMenu menu;
    ToolWindows tools;
};

TEST_F(PasswordCommandTest, OneWindowAtATopmostPlaceASecondCommandBringsItForward)
{
    ASSERT_TRUE(menu.Run(QStringLiteral("mPassWord")));
    ASSERT_EQ(OpenWindows().size(), 1U);
    PasswordWindow* window = OpenWindows()[0];
    EXPECT_FALSE(window->IsInputMode());
    EXPECT_FALSE(window->isModal());
    // The message window is topmost; only another topmost window can come above it.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(windows.Flags().Get(WindowFlag::PassWord));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_TRUE(menu.Run(QStringLiteral("mPassWord")));
    EXPECT_EQ(OpenWindows(), std::vector<PasswordWindow*>{window});
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));

    // Unlocking closes it; the next command locks without a window.
    Type(*Text(*window, 0), QStringLiteral("1234"));
    Type(*Text(*window, 1), QStringLiteral("5678"));
    EnterButton(*window)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(OpenWindows().empty());
    EXPECT_TRUE(world.state().Ticks.InputedPassWord);
    EXPECT_TRUE(menu.Run(QStringLiteral("mPassWord")));
    EXPECT_TRUE(OpenWindows().empty());
    EXPECT_FALSE(world.state().Ticks.InputedPassWord);
}

// The windows from the bottom of the stack up, as the window manager keeps them.
std::vector<WId> Stacking()
{
    const test::CommandResult xprop =
        test::RunCommand("/usr/bin/xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400005, 0x600007"
    std::vector<WId> ids;
    for (std::size_t at = xprop.out.find("0x"); at != std::string::npos;
         at = xprop.out.find("0x", at + 2))
        ids.push_back(static_cast<WId>(std::stoull(xprop.out.substr(at), nullptr, 16)));
    return ids;
}

bool Above(const QWidget& upper, const QWidget& lower)
{
    const std::vector<WId> stack = Stacking();
    const auto up = std::find(stack.begin(), stack.end(), upper.winId());
    const auto low = std::find(stack.begin(), stack.end(), lower.winId());
    return up != stack.end() && low != stack.end() && up > low;
}

// With the message window of the program showing, as it does after every start.
class PasswordCommandOnDesktop : public PasswordCommandTest {
protected:
    PasswordCommandOnDesktop() : PasswordCommandTest(qtUi) {}
    void SetUp() override
    {
        if (std::getenv("KALVORA_TEST_DESKTOP") == nullptr)
            GTEST_SKIP() << "started by the test that runs it on a private desktop";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    OpenWindowFlags flags;
    SystemRecord system;
    QtUi qtUi{flags, [this]() -> const SystemRecord& { return system; }, nullptr};
};

TEST_F(PasswordCommandOnDesktop, ThePasswordWindowComesAboveTheMessageWindow)
{
    qtUi.ShowMessage("ユーザー「太郎」さん、おはようございます。", 0);
    MessageWindow* message = qtUi.Messages();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(message));

    ASSERT_TRUE(menu.Run(QStringLiteral("mPassWord")));
    ASSERT_EQ(OpenWindows().size(), 1U);
    PasswordWindow* window = OpenWindows()[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Above(*window, *message); }, 5000));

    if (const char* folder = std::getenv("KALVORA_SHOTS"); folder != nullptr && *folder != '\0') {
        QTest::qWait(300);
        QDir().mkpath(QString::fromLocal8Bit(folder));
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
            QString::fromLocal8Bit(folder) + QStringLiteral("/password-over-message.png")));
    }

    // A fresh message window comes on top; the command brings the one window back above it.
    message->close();
    qtUi.ShowMessage("ロックされています。", 0);
    message = qtUi.Messages();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(message));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Above(*message, *window); }, 5000));
    ASSERT_TRUE(menu.Run(QStringLiteral("mPassWord")));
    EXPECT_EQ(OpenWindows(), std::vector<PasswordWindow*>{window});
    EXPECT_TRUE(QTest::qWaitFor([&] { return Above(*window, *message); }, 5000));
}

TEST(PasswordCommandDesktopTest, ThePasswordWindowComesAboveTheMessageWindow)
{
    test::ExpectPassesOnDesktop(test::PrivateDesktop::Manager::IceWm, "PasswordCommandOnDesktop.*");
}

} // namespace
} // namespace kalvora
