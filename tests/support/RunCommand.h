#pragma once

#include <string>
#include <vector>

namespace kalvora::test {

struct CommandResult {
    int status = -1; // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs a program directly (no shell) with the given arguments and extra environment
// ("NAME=value" replaces the inherited NAME, a bare "NAME" removes it), and collects its output.
CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {});

// kalvoctl with its program folder given by --home.
CommandResult RunCtl(const std::string& home, const std::vector<std::string>& args);

} // namespace kalvora::test
