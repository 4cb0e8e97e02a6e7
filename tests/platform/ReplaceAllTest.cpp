#include "platform/FileSystem.h"
#include "support/Files.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

using namespace kalvora;

// Another user of a shared folder plants a link where the temporary file is about to be made:
// the rewrite must not write through it, at no moment between removing a leftover and opening.
TEST(ReplaceAll, NeverWritesThroughALinkPlantedAtTheTemporaryName)
{
    test::TempFolder home;
    const std::string target = home / "Users.sys";
    const std::string victim = home / "victim";
    test::WriteBytes(target, "old");
    test::WriteBytes(victim, "untouched");

    std::atomic<bool> stop{false};
    std::thread planter([&] {
        const std::string temp = target + ".tmp~";
        while (!stop.load())
            ::symlink(victim.c_str(), temp.c_str());
    });
    FileSystem& fs = PosixFiles();
    for (int i = 0; i < 300; ++i)
        (void)fs.ReplaceAll(target, "new contents");
    stop = true;
    planter.join();

    EXPECT_EQ(test::ReadBytes(victim), "untouched");
    const std::string now = test::ReadBytes(target);
    EXPECT_TRUE(now == "old" || now == "new contents") << now;
}
