#include "support/RunCommand.h"

#include "support/Files.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kalvora::test {

namespace {

// The inherited environment with `env` applied: "NAME=value" replaces the inherited NAME (a
// duplicate would leave getenv() the first), a bare "NAME" removes it.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& env)
{
    const auto overridden = [&env](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('='));
        for (const auto& e : env)
            if (e.substr(0, e.find('=')) == name)
                return true;
        return false;
    };
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e)
        if (!overridden(*e))
            envStrings.emplace_back(*e);
    for (const auto& e : env)
        if (e.find('=') != std::string::npos)
            envStrings.push_back(e);
    return envStrings;
}

} // namespace

CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env)
{
    TempFolder capture;
    const std::string outPath = capture / "out";
    const std::string errPath = capture / "err";

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings = ChildEnvironment(env);
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);

    CommandResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    return result;
}

CommandResult RunCtl(const std::string& home, const std::vector<std::string>& args)
{
    std::vector<std::string> all{"--home", home};
    all.insert(all.end(), args.begin(), args.end());
    return RunCommand(KALVORACTL_PATH, all);
}

void ExpectCtlFailure(const CommandResult& r, const std::string& part)
{
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("kalvoctl: ")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
}

std::string RegGet(const std::string& home, const std::string& section, const std::string& key)
{
    auto r = RunCtl(home, {"reg", "get", section, key});
    return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
}

void Reap(pid_t pid, int signal)
{
    if (signal != 0)
        ::kill(pid, signal);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

pid_t SpawnInBackground(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::string& input, const std::string& output)
{
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = ChildEnvironment(env);
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace kalvora::test
