#include "e2e/PrivateSession.h"
#include "support/KalvoProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace kalvora::test;

namespace {

struct UnusableFolder {
    const char* name;
    std::string home;
};

// Folders the recorder cannot use, made in `parent`.
std::vector<UnusableFolder> UnusableFolders(const TempFolder& parent)
{
    WriteBytes(parent / "file", "x");
    std::vector<UnusableFolder> folders{{"a file where the folder should be", parent / "file/"},
                                        {"a file on the way", parent / "file/Kalvora/"}};
    // Root writes into any folder, so a read-only one is usable for it.
    if (::geteuid() != 0) {
        ::mkdir((parent / "readonly").c_str(), 0500);
        folders.push_back({"a read-only folder", parent / "readonly/"});
    }
    return folders;
}

const std::string kReason = "kalvo: プログラムフォルダ ";

TEST(StartFailure, HeadlessTheReasonGoesToStandardErrorOnly)
{
    TempFolder parent;
    for (const UnusableFolder& folder : UnusableFolders(parent)) {
        SCOPED_TRACE(folder.name);
        KalvoProcess kalvo(KALVO_PATH, folder.home, parent / "journal.txt", {},
                           parent / "errors.txt");
        EXPECT_EQ(kalvo.WaitExit(20), 1);
        EXPECT_TRUE(
            ReadBytes(parent / "errors.txt").find(kReason + folder.home + " を使えません") !=
            std::string::npos)
            << ReadBytes(parent / "errors.txt");
    }
}

TEST(StartFailure, OnADisplayTheReasonIsShownInABoxBeforeTheEnd)
{
    PrivateSession desktop;
    if (!desktop.HasDisplay() || !HaveTools({"xdotool", "xwininfo"}))
        GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    TempFolder parent;
    for (const UnusableFolder& folder : UnusableFolders(parent)) {
        SCOPED_TRACE(folder.name);
        KalvoProcess kalvo(KALVO_PATH, folder.home, parent / "journal.txt", desktop.Env(),
                           parent / "errors.txt");
        bool shown = false;
        for (int i = 0; i < 200 && !shown; ++i) {
            shown = desktop.HasWindow("Kalvora");
            if (!shown)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(shown) << ReadBytes(parent / "errors.txt");
        EXPECT_EQ(kalvo.WaitExit(1), -2) << "the box waits for its answer";

        // OK, as a person would press it.
        int status = -2;
        for (int i = 0; i < 20 && status == -2; ++i) {
            const auto ids =
                desktop.Run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^Kalvora$"});
            std::string id;
            for (std::size_t at = 0, end = 0; (end = ids.out.find('\n', at)) != std::string::npos;
                 at = end + 1)
                id = ids.out.substr(at, end - at);
            if (!id.empty())
                desktop.Run("/usr/bin/xdotool", {"windowfocus", id, "key", "Return"});
            status = kalvo.WaitExit(1);
        }
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(ReadBytes(parent / "errors.txt").find(kReason + folder.home) !=
                    std::string::npos);
    }
}

} // namespace
