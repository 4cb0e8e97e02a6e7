#include "platform/qt/ActiveWindowTitle.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

// Last: Xlib's macros would spoil the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace kalvora;
using kalvora::test::TempFolder;

extern char** environ;

namespace {

const char* const kXvfb = "/usr/bin/Xvfb";
const std::string kJapaneseTitle = "計測中の窓 — テスト";

bool IsExecutable(const char* path)
{
    return ::access(path, X_OK) == 0;
}

// A program we start and stop, its output thrown away.
class Child {
public:
    // Descriptors without close-on-exec are inherited, as Xvfb's -displayfd needs.
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env)
    {
        std::vector<std::string> argStrings = args;
        std::vector<char*> argv;
        for (auto& a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        std::map<std::string, std::string> merged;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            merged[entry.substr(0, entry.find('='))] = entry;
        }
        for (const auto& entry : env)
            merged[entry.substr(0, entry.find('='))] = entry;
        std::vector<std::string> envStrings;
        for (const auto& [name, entry] : merged)
            envStrings.push_back(entry);
        std::vector<char*> envp;
        for (auto& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0; }
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kalvora::test::Reap(m_pid, SIGTERM);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// A private X server, so no test depends on or disturbs the user's display.
class XServer {
public:
    XServer()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_server.emplace(std::vector<std::string>{kXvfb, "-displayfd", std::to_string(fds[1]),
                                                  "-nolisten", "tcp", "-screen", "0", "800x600x24"},
                         std::vector<std::string>{});
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (m_server->Started() && ::poll(&p, 1, 10000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty())
            m_name = ":" + number;
    }

    const std::string& Name() const { return m_name; }
    void Kill() { m_server.reset(); }

private:
    std::optional<Child> m_server;
    std::string m_name;
};

// The test's own client, which plays the applications and, where asked, the window manager.
class Client {
public:
    explicit Client(const std::string& name) : m_display(XOpenDisplay(name.c_str()))
    {
        if (m_display == nullptr)
            return;
        m_root = XDefaultRootWindow(m_display);
        m_netActive = Intern("_NET_ACTIVE_WINDOW");
        m_netName = Intern("_NET_WM_NAME");
        m_utf8 = Intern("UTF8_STRING");
    }
    ~Client() { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return m_display != nullptr; }
    void Close()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
        m_display = nullptr;
    }

    Atom Intern(const char* name) { return XInternAtom(m_display, name, False); }

    Window Make(Window parent = 0)
    {
        const Window w =
            XCreateSimpleWindow(m_display, parent == 0 ? m_root : parent, 10, 10, 100, 50, 0, 0, 0);
        XMapWindow(m_display, w);
        XSync(m_display, False);
        return w;
    }
    void SetUtf8Title(Window w, const std::string& title)
    {
        XChangeProperty(m_display, w, m_netName, m_utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        XSync(m_display, False);
    }
    void SetLatin1Name(Window w, const std::string& latin1)
    {
        XStoreName(m_display, w, latin1.c_str());
        XSync(m_display, False);
    }
    bool SetCompoundName(Window w, const std::string& utf8)
    {
        char* list[] = {const_cast<char*>(utf8.c_str())};
        XTextProperty text{};
        if (Xutf8TextListToTextProperty(m_display, list, 1, XCompoundTextStyle, &text) != Success)
            return false;
        XSetWMName(m_display, w, &text);
        XFree(text.value);
        XSync(m_display, False);
        return text.encoding == Intern("COMPOUND_TEXT");
    }
    void SetActive(std::optional<Window> w)
    {
        if (w) {
            const long value = static_cast<long>(*w);
            XChangeProperty(m_display, m_root, m_netActive, Intern("WINDOW"), 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&value), 1);
        } else {
            XDeleteProperty(m_display, m_root, m_netActive);
        }
        XSync(m_display, False);
    }
    void Focus(Window w)
    {
        XSetInputFocus(m_display, w, RevertToNone, CurrentTime);
        XSync(m_display, False);
    }
    void Reparent(Window w, Window parent)
    {
        XReparentWindow(m_display, w, parent, 0, 0);
        XSync(m_display, False);
    }
    void Destroy(Window w)
    {
        XDestroyWindow(m_display, w);
        XSync(m_display, False);
    }
    bool HasWindowManager()
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(m_display, m_root, Intern("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                           AnyPropertyType, &type, &format, &items, &after, &data);
        if (data != nullptr)
            XFree(data);
        return items > 0;
    }

private:
    Display* m_display;
    Window m_root = 0;
    Atom m_netActive = 0;
    Atom m_netName = 0;
    Atom m_utf8 = 0;
};

class PlatformActiveWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsExecutable(kXvfb))
            GTEST_SKIP() << "Xvfb is not installed";
        m_server.emplace();
        ASSERT_FALSE(m_server->Name().empty()) << "Xvfb did not start";
        m_client.emplace(m_server->Name());
        ASSERT_TRUE(m_client->Connected());
    }

    const std::string& Name() const { return m_server->Name(); }
    Client& X() { return *m_client; }

    std::optional<XServer> m_server;
    std::optional<Client> m_client;
};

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
    const char* const icewm = "/usr/bin/icewm";
    if (!IsExecutable(icewm))
        GTEST_SKIP() << "icewm is not installed";
    TempFolder home;
    Child manager({icewm}, {"DISPLAY=" + Name(), "HOME=" + home.Path()});
    ASSERT_TRUE(manager.Started());
    const QDeadlineTimer deadline(10000);
    while (!X().HasWindowManager() && !deadline.hasExpired())
        QTest::qWait(20);
    ASSERT_TRUE(X().HasWindowManager());
    ExpectQtTitleOn(Name());
}
