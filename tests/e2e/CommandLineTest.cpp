#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace kalvora::test;

namespace {

struct Invocation {
    const char* arg;
    int status;
    const char* out; // the start of standard output
    const char* err; // the start of standard error
};

// `timeout` guards a recorder that would start measuring instead of answering.
TEST(CommandLine, OptionsAnswerAndEndWithoutTouchingTheProgramFolder)
{
    const Invocation cases[] = {
        {"--help", 0, "使い方: kalvo [--help | --version]\n", ""},
        {"-h", 0, "使い方: kalvo [--help | --version]\n", ""},
        {"--version", 0, "kalvo (Kalvora) 2.10\n", ""},
        {"-V", 0, "kalvo (Kalvora) 2.10\n", ""},
        {"--bogus", 2, "", "kalvo: 不明なオプションです: --bogus\n"},
        {"extra", 2, "", "kalvo: 不明な引数です: extra\n"},
    };
    for (const Invocation& c : cases) {
        SCOPED_TRACE(c.arg);
        TempFolder parent;
        const std::string home = parent / "Kalvora/";
        const auto r = RunCommand("/usr/bin/timeout", {"20", KALVO_PATH, c.arg},
                                  {"KALVORA_HOME=" + home, "QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
        EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
        EXPECT_EQ(r.out.empty(), std::string(c.out).empty()) << r.out;
        EXPECT_FALSE(std::filesystem::exists(home)) << "no folder made, no lock taken";
    }
}

} // namespace
