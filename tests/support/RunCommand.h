#pragma once

#include <string>
#include <sys/types.h>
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

// Starts a program in the background, found on PATH unless named by a path; the given variables
// replace inherited ones of the same name. Standard input is read from `input`, standard
// output written to `output`, standard error thrown away; descriptors without close-on-exec are
// inherited, as Xvfb's -displayfd needs. -1 when it could not be started.
pid_t SpawnInBackground(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::string& input = "/dev/null",
                        const std::string& output = "/dev/null");

// kalvoctl with its program folder given by --home.
CommandResult RunCtl(const std::string& home, const std::vector<std::string>& args);

// A refusal of kalvoctl: one line "kalvoctl: ..." naming `part` on standard error, nothing on
// standard output, a non-zero status.
void ExpectCtlFailure(const CommandResult& r, const std::string& part);

// `kalvoctl reg get`: the value without its line end; empty when nothing was printed.
std::string RegGet(const std::string& home, const std::string& section, const std::string& key);

// Sends the signal (none for 0) to a child and waits until it has ended.
void Reap(pid_t pid, int signal);

} // namespace kalvora::test
