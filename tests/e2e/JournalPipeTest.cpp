#include "support/KalvoProcess.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

using namespace kalvora::test;

namespace {

enum class Reader {
    GoneAtOnce,     // `kalvo | head -c 10`
    FullNeverRead,  // a reader that stopped reading
    GoneAfterStart, // `kalvo | (sleep 6; exit 0)`, then lines to write
};

struct PipeCase {
    const char* name;
    Reader reader;
};

void PrintTo(const PipeCase& pipeCase, std::ostream* out)
{
    *out << pipeCase.name;
}

// Waits until the recorder has counted its start in the store.
bool WaitStarted(const TempFolder& home, int seconds)
{
    for (int i = 0; i < seconds * 5; ++i) {
        if (RegGet(home.Path(), "PublicSystem", "StartingTimes") == "1")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

class JournalPipe : public ::testing::TestWithParam<PipeCase> {};

// Standard output is a pipe; the child opens its write end by the /dev/fd name.
TEST_P(JournalPipe, TheRecorderOutlivesItsReaderAndEndsNormally)
{
    TempFolder home;
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    int readEnd = fds[0];
    if (GetParam().reader == Reader::FullNeverRead) {
        ASSERT_GT(::fcntl(fds[1], F_SETPIPE_SZ, 4096), 0);
        ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
        const std::string block(512, 'x');
        while (::write(fds[1], block.data(), block.size()) > 0) {
        }
    }
    const std::string errors = home / "errors.txt";
    {
        KalvoProcess kalvo(KALVO_PATH, home.Path(), "/dev/fd/" + std::to_string(fds[1]), {},
                           errors);
        ::close(fds[1]);
        if (GetParam().reader == Reader::GoneAtOnce)
            ::close(std::exchange(readEnd, -1));

        ASSERT_TRUE(WaitStarted(home, 20)) << ReadBytes(errors);
        std::this_thread::sleep_for(std::chrono::milliseconds(2600));
        if (GetParam().reader == Reader::GoneAfterStart)
            ::close(std::exchange(readEnd, -1)); // the end's lines go nowhere
        EXPECT_EQ(kalvo.Stop(SIGTERM, 15), 0) << ReadBytes(errors);
    }
    if (readEnd >= 0)
        ::close(readEnd);

    const std::string system = "Personal\\" + ProcessUserName() + "\\System";
    EXPECT_EQ(RegGet(home.Path(), "PublicSystem", "Completed"), "True");
    EXPECT_EQ(RegGet(home.Path(), system, "EndingTimes"), "1");
    EXPECT_GE(std::stoi(RegGet(home.Path(), system, "Time")), 1);
    EXPECT_NE(ReadBytes(errors).find("kalvo: 標準出力に書けなかったメッセージ "), std::string::npos)
        << ReadBytes(errors);
}

INSTANTIATE_TEST_SUITE_P(Readers, JournalPipe,
                         ::testing::Values(PipeCase{"GoneAtOnce", Reader::GoneAtOnce},
                                           PipeCase{"FullNeverRead", Reader::FullNeverRead},
                                           PipeCase{"GoneAfterStart", Reader::GoneAfterStart}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
