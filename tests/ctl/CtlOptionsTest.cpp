#include "base/ProgramVersion.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kalvora::test;

TEST(CtlOptions, HomeWithoutAFolderIsAUsageError)
{
    TempFolder home;
    const std::vector<std::vector<std::string>> cases = {
        {"--home"}, {"--home", ""}, {"--home="}, {"--home", "", "users"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        // Without a program folder of its own, a slip must not fall back to the default one.
        const auto r = RunCommand(KALVORACTL_PATH, args, {"KALVORA_HOME=" + home.Path()});
        ExpectCtlFailure(r, "--home");
        EXPECT_NE(r.err.find("DIR"), std::string::npos) << r.err;
        EXPECT_NE(r.status, 1) << "a usage error, not a failed command";
    }
}

TEST(CtlOptions, AWrongCommandLineExitsWithTwoAndAFailedCommandWithOne)
{
    TempFolder home;
    const std::vector<std::vector<std::string>> usage = {
        {"frobnicate"},
        {"records"},
        {"records", "a", "b"},
        {"users", "a", "b"},
        {"groups", "a", "b"},
        {"entries"},
        {"format", "x"},
        {"format", "x", "ten"},
        {"dde"},
        {"dde", "poke"},
        {"stop", "now"},
        {"stop", "--timeout", "0"},
        {"autostart"},
        {"autostart", "maybe"},
        {"report"},
        {"report", "week"},
        {"report", "day", "--date", "2024-02-30"},
        {"report", "month", "--format", "xml"},
        {"report", "day", "--bogus", "1"},
        {"graph", "day"},
        {"graph", "day", "--kind", "pie", "--out", "x.png"},
        {"graph", "day", "--scale", "17", "--out", "x.png"},
        {"check", "--force"},
        {"reorg"},
        {"reorg", "--sort", "--merge"},
        {"reorg", "--delete", "1996/05/08"},
        {"recompute", "now"},
        {"backup", "now"},
        {"restore"},
        {"restore", "--undo"},
        {"reg"},
        {"reg", "get", "PublicSystem"},
        {"reg", "list", "--format", "xml", "PublicSystem"},
    };
    for (const auto& args : usage) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        const auto r = RunCtl(home.Path(), args);
        ExpectCtlFailure(r, "");
        EXPECT_EQ(r.status, 2) << r.err;
    }
    EXPECT_FALSE(Exists(home / "x.png"));
    // Well formed, but nothing there to do it with.
    const std::vector<std::vector<std::string>> failed = {
        {"dde", "request"},
        {"stop", "--timeout", "1"},
        {"reorg", "--delete", "1996-05-08"},
        {"records", "Kalvo.KVD"},
    };
    for (const auto& args : failed) {
        SCOPED_TRACE(args[0]);
        const auto r = RunCommand(KALVORACTL_PATH,
                                  [&] {
                                      std::vector<std::string> all = {"--home", home.Path()};
                                      all.insert(all.end(), args.begin(), args.end());
                                      return all;
                                  }(),
                                  {"XDG_RUNTIME_DIR=" + home.Path()});
        ExpectCtlFailure(r, "");
        EXPECT_EQ(r.status, 1) << r.err;
    }
}

TEST(CtlOptions, VersionNamesTheProgramAndItsVersion)
{
    for (const char* flag : {"--version", "-V"}) {
        const auto r = RunCommand(KALVORACTL_PATH, {flag});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string("kalvoctl (Kalvora) ") + kalvora::kProgramVersion + "\n");
        EXPECT_EQ(r.err, "");
    }
}
