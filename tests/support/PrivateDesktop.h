#pragma once

#include "support/TempFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace kalvora::test {

// A private X server (Xvfb) with a window manager of the test's choice, so a test sees a real
// desktop without depending on or disturbing the user's. When a program is missing or does not
// come up, Ready() is false and Problem() says why, for the test to skip or fail on.
class PrivateDesktop {
public:
    enum class Manager { None, IceWm, Openbox };

    explicit PrivateDesktop(Manager manager);
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    bool Ready() const { return m_problem.empty(); }
    const std::string& Problem() const { return m_problem; }
    const std::string& Display() const { return m_display; }

    // What a program needs to run on this desktop: its display, the xcb platform, and the
    // leak checker told about the D-Bus library's buffer.
    std::vector<std::string> Environment() const;

    // Runs an X client of x11-utils (xprop, xwininfo) against this desktop; its output, empty
    // when it failed.
    std::string Query(const std::string& program, const std::vector<std::string>& args) const;

    // A picture of the whole screen (PNG), for a person to look at; false without ImageMagick.
    bool Screenshot(const std::string& path) const;

    static const char* Name(Manager manager);

private:
    bool StartServer();
    bool StartManager(Manager manager);
    bool WaitUntil(const std::string& program, const std::vector<std::string>& args,
                   const std::string& text, int seconds) const;

    TempFolder m_home; // the window manager writes its settings here
    std::string m_display;
    std::string m_problem;
    pid_t m_server = -1;
    pid_t m_manager = -1;
};

// Runs the tests of this program that match the filter again, in a copy on a private desktop
// with the given window manager, and expects them to pass there; skips when that desktop cannot
// be had. The copy finds KALVORA_TEST_DESKTOP set to the manager's name; without it those tests
// skip themselves.
void ExpectPassesOnDesktop(PrivateDesktop::Manager manager, const std::string& filter);

} // namespace kalvora::test
