#pragma once

// Test helpers for X: a private server, clients that play programs and window managers, icewm.
// Include it after Qt's headers: Xlib's macros would spoil them.

#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <QDeadlineTimer>
#include <QTest>

#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace kalvora::test {

inline const char* const kXvfb = "/usr/bin/Xvfb";

inline bool IsExecutable(const char* path)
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
    // Plays the window manager: a check window that names itself, as the root names it.
    Window BecomeManager()
    {
        const Window check = Make();
        const long value = static_cast<long>(check);
        for (const Window on : {m_root, check})
            XChangeProperty(m_display, on, Intern("_NET_SUPPORTING_WM_CHECK"), Intern("WINDOW"), 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
        XSync(m_display, False);
        return check;
    }
    void SetType(Window w, const char* type)
    {
        const long value = static_cast<long>(Intern(type));
        XChangeProperty(m_display, w, Intern("_NET_WM_WINDOW_TYPE"), Intern("ATOM"), 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
        XSync(m_display, False);
    }
    std::string FocusName()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        char* name = nullptr;
        std::string text;
        if (focus != None && focus != PointerRoot && XFetchName(m_display, focus, &name) != 0 &&
            name != nullptr)
            text = name;
        if (name != nullptr)
            XFree(name);
        return text;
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

inline const char* const kIceWm = "/usr/bin/icewm";

// icewm on the fixture's server, until the end of the scope.
class IceWm {
public:
    IceWm(const std::string& display, Client& x)
        : m_manager({kIceWm}, {"DISPLAY=" + display, "HOME=" + m_home.Path()})
    {
        const QDeadlineTimer deadline(10000);
        while (m_manager.Started() && !x.HasWindowManager() && !deadline.hasExpired())
            QTest::qWait(20);
    }

private:
    TempFolder m_home;
    Child m_manager;
};

} // namespace kalvora::test
