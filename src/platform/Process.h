#pragma once

#include "base/Error.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kalvora {

// Ends the process at once: no normal end, nothing saved or flushed.
[[noreturn]] void TerminateAtOnce();

// A program and what it is given. A program without "/" is looked up on PATH.
struct ChildCommand {
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment; // added to ours
};

// How a watched child ended.
struct ChildEnd {
    int exitCode = 0;      // -1: it did not start, or a signal ended it
    std::string errorLine; // its last line on standard error, or why it did not start
};

// Helper programs started beside the recorder, never waited for: their standard input and
// output go nowhere, and nothing here blocks.
class ChildProcesses {
public:
    virtual ~ChildProcesses() = default;
    // `ended` is told from the event loop once the child has ended or has failed to start.
    virtual void Start(const ChildCommand& command, std::function<void(const ChildEnd&)> ended) = 0;
    // Nothing is told back, and the child may outlive us.
    virtual Status StartDetached(const ChildCommand& command) = 0;
};

// `name` installed in the folder of the running program, when it is an executable file there;
// otherwise `name` itself, for a PATH lookup.
std::string ProgramBesideSelf(const std::string& name);

} // namespace kalvora
