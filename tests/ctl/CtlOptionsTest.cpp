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
