#include "platform/qt/ActiveWindowTitle.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

// Last: Xlib's macros would spoil the headers above.
#include "XTestServer.h"

using namespace kalvora;
using namespace kalvora::test;

namespace {

const std::string kJapaneseTitle = "計測中の窓 — テスト";

} // namespace

TEST_F(PlatformActiveWindow, WindowManagerAnswerComesFirst)
{
    const Window active = X().Make();
    X().SetUtf8Title(active, kJapaneseTitle);
    const Window focused = X().Make();
    X().SetUtf8Title(focused, "focused");
    X().Focus(focused);

    X11ActiveWindow source(Name());
    ASSERT_TRUE(source.IsConnected());
    X().SetActive(active);
    EXPECT_EQ(source.ActiveWindowTitle(), kJapaneseTitle);

    // Without a manager's answer, and with one naming a window that is gone, the focus counts.
    X().SetActive(std::nullopt);
    EXPECT_EQ(source.ActiveWindowTitle(), "focused");
    X().Destroy(active);
    X().SetActive(active);
    EXPECT_EQ(source.ActiveWindowTitle(), "focused");
    X().SetActive(Window{0});
    EXPECT_EQ(source.ActiveWindowTitle(), "focused");
}

TEST_F(PlatformActiveWindow, EveryChangeOfTheAnswerIsSeen)
{
    X11ActiveWindow source(Name());
    const Window first = X().Make();
    X().SetUtf8Title(first, "一つ目");
    const Window second = X().Make();
    X().SetUtf8Title(second, "二つ目");

    // The manager's active window: its title, another window, that one gone.
    X().Focus(first);
    X().SetActive(second);
    EXPECT_EQ(source.ActiveWindowTitle(), "二つ目");
    EXPECT_EQ(source.ActiveWindowTitle(), "二つ目");
    X().SetUtf8Title(second, "改題");
    EXPECT_EQ(source.ActiveWindowTitle(), "改題");
    X().SetActive(first);
    EXPECT_EQ(source.ActiveWindowTitle(), "一つ目");
    X().Destroy(first);
    const Window focused = X().Make();
    X().SetUtf8Title(focused, "フォーカス");
    X().Focus(focused);
    EXPECT_EQ(source.ActiveWindowTitle(), "フォーカス");

    // The focus: its title, an older name beside it, a titled frame put around it (the
    // unmapping in between drops the focus), another focus window, none at all.
    X().SetActive(std::nullopt);
    X().SetUtf8Title(focused, "新しい題");
    EXPECT_EQ(source.ActiveWindowTitle(), "新しい題");
    X().SetUtf8Title(focused, "");
    X().SetLatin1Name(focused, "old name");
    EXPECT_EQ(source.ActiveWindowTitle(), "old name");
    const Window frame = X().Make();
    X().SetUtf8Title(frame, "枠");
    X().Reparent(focused, frame);
    EXPECT_EQ(source.ActiveWindowTitle(), "");
    X().Focus(focused);
    EXPECT_EQ(source.ActiveWindowTitle(), "枠");
    X().SetUtf8Title(frame, "");
    EXPECT_EQ(source.ActiveWindowTitle(), "old name");
    X().Focus(second);
    EXPECT_EQ(source.ActiveWindowTitle(), "改題");
    X().Focus(None);
    EXPECT_EQ(source.ActiveWindowTitle(), "");
    X().Focus(second);
    EXPECT_EQ(source.ActiveWindowTitle(), "改題");
}

TEST_F(PlatformActiveWindow, FocusClimbsToItsTopLevelWindow)
{
    X11ActiveWindow source(Name());

    // No window manager: the top-level window holds the title.
    const Window top = X().Make();
    X().SetUtf8Title(top, "最上位");
    const Window inner = X().Make(X().Make(top));
    X().Focus(inner);
    EXPECT_EQ(source.ActiveWindowTitle(), "最上位");

    // A manager's untitled frame around the application's window.
    const Window frame = X().Make();
    const Window client = X().Make(frame);
    X().SetUtf8Title(client, "枠の中");
    X().Focus(X().Make(client));
    EXPECT_EQ(source.ActiveWindowTitle(), "枠の中");
}

TEST_F(PlatformActiveWindow, OlderNamePropertiesAreReadAsUtf8)
{
    X11ActiveWindow source(Name());
    const Window latin1 = X().Make();
    X().SetLatin1Name(latin1, "Caf\xE9 cr\xE8me");
    X().Focus(latin1);
    EXPECT_EQ(source.ActiveWindowTitle(), "Café crème");

    const Window compound = X().Make();
    ASSERT_TRUE(X().SetCompoundName(compound, "日本語の題名"));
    X().Focus(compound);
    EXPECT_EQ(source.ActiveWindowTitle(), "日本語の題名");
}

TEST_F(PlatformActiveWindow, TitlesAreCutAtNulAndAfter256Characters)
{
    X11ActiveWindow source(Name());
    const Window w = X().Make();
    X().Focus(w);

    std::string longTitle;
    for (int i = 0; i < 300; ++i)
        longTitle += "あ";
    struct Case {
        std::string title, expected;
    } cases[] = {
        {longTitle, longTitle.substr(0, 256 * 3)},
        {std::string("前\0後", 7), "前"},
        {"", ""},
    };
    for (const auto& c : cases) {
        X().SetUtf8Title(w, c.title);
        EXPECT_EQ(source.ActiveWindowTitle(), c.expected);
    }
}

TEST_F(PlatformActiveWindow, NoFocusNoTitle)
{
    X11ActiveWindow source(Name());
    X().Focus(None);
    EXPECT_EQ(source.ActiveWindowTitle(), "");
    X().Focus(PointerRoot);
    EXPECT_EQ(source.ActiveWindowTitle(), "");
}

TEST_F(PlatformActiveWindow, ServerGoingAwayLeavesUsRunning)
{
    const Window w = X().Make();
    X().SetUtf8Title(w, "まだある");
    X().Focus(w);
    X11ActiveWindow source(Name());
    ASSERT_EQ(source.ActiveWindowTitle(), "まだある");

    X().Close();
    m_server->Kill();
    EXPECT_EQ(source.ActiveWindowTitle(), "");
    EXPECT_FALSE(source.IsConnected());
    EXPECT_EQ(source.ActiveWindowTitle(), "");
}

TEST(PlatformActiveWindowNoServer, TitleIsEmpty)
{
    X11ActiveWindow source(":4711");
    EXPECT_FALSE(source.IsConnected());
    EXPECT_EQ(source.ActiveWindowTitle(), "");
}

// Run in a copy of this program on the xcb platform by the tests below.
TEST(PlatformActiveWindowQt, ShowsJapaneseTitle)
{
    if (std::getenv("KALVORA_TEST_QT_TITLE") == nullptr)
        GTEST_SKIP() << "started by the tests that run it against an X server";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    QWidget window;
    window.setWindowTitle(QString::fromStdString(kJapaneseTitle));
    window.resize(240, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();

    X11ActiveWindow source;
    ASSERT_TRUE(source.IsConnected());
    const QDeadlineTimer deadline(10000);
    std::string title;
    while ((title = source.ActiveWindowTitle()) != kJapaneseTitle && !deadline.hasExpired())
        QTest::qWait(20);
    EXPECT_EQ(title, kJapaneseTitle);
}

namespace {

void ExpectQtTitleOn(const std::string& display)
{
    // On xcb Qt loads libdbus, which keeps a buffer to the end; in a sanitizer build that is
    // not our leak.
    TempFolder scratch;
    kalvora::test::WriteBytes(scratch / "lsan.supp", "leak:libdbus-1.so\n");

    // The copy gets its own environment; ours has the offscreen platform for the other tests.
    const auto result = kalvora::test::RunCommand(
        "/proc/self/exe", {"--gtest_filter=PlatformActiveWindowQt.ShowsJapaneseTitle"},
        {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "KALVORA_TEST_QT_TITLE=1",
         "LSAN_OPTIONS=suppressions=" + scratch / "lsan.supp", "WAYLAND_DISPLAY",
         "XDG_SESSION_TYPE"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("SKIPPED"), std::string::npos) << result.out;
}

} // namespace

TEST_F(PlatformActiveWindow, QtWindowWithoutWindowManager)
{
    ASSERT_FALSE(X().HasWindowManager());
    ExpectQtTitleOn(Name());
}

TEST_F(PlatformActiveWindow, QtWindowUnderIceWm)
{
    if (!IsExecutable(kIceWm))
        GTEST_SKIP() << "icewm is not installed";
    const IceWm manager(Name(), X());
    ASSERT_TRUE(X().HasWindowManager());
    ExpectQtTitleOn(Name());
}
