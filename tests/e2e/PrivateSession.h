#pragma once

#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace kalvora::test {

// True when every program is found on the PATH.
bool HaveTools(const std::vector<std::string>& programs);

// A private X server (Xvfb) for the recorder's windows, and on request a private session bus
// with an accessibility bus on it, as a desktop with a screen reader has. Everything it
// started ends with it.
class PrivateSession {
public:
    PrivateSession();
    ~PrivateSession();
    PrivateSession(const PrivateSession&) = delete;
    PrivateSession& operator=(const PrivateSession&) = delete;

    bool HasDisplay() const { return !m_display.empty(); }
    // Starts the session bus and the accessibility bus, with assistive technology switched
    // on; false when that is not possible here.
    bool StartAccessibility();
    const std::string& AccessibilityBus() const { return m_a11yBus; }

    // The variables a program needs to reach this desktop.
    std::vector<std::string> Env() const;
    // A program run against this desktop, as RunCommand runs it.
    CommandResult Run(const std::string& program, const std::vector<std::string>& args) const;
    // Whether a window of that exact title, one with a class (not a leader), exists.
    bool HasWindow(const std::string& title) const;

private:
    pid_t Start(const std::string& program, const std::vector<std::string>& args,
                const std::string& output);

    TempFolder m_folder;
    std::vector<pid_t> m_children;
    std::string m_display;
    std::string m_sessionBus;
    std::string m_a11yBus;
};

} // namespace kalvora::test
