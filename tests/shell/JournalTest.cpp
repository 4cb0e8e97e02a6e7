#include "shell/Journal.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace kalvora {
namespace {

// A pipe as the journal's reader sees it; the journal gets the write end.
class JournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        ASSERT_GT(::fcntl(fds[1], F_SETPIPE_SZ, 4096), 0);
        // As in the recorder: a write to a pipe without a reader fails instead of killing us.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
    }
    void TearDown() override
    {
        for (const int fd : fds)
            if (fd >= 0)
                ::close(fd);
        sigaction(SIGPIPE, &previous, nullptr);
    }
    std::string ReadAll()
    {
        std::string text;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(fds[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(count));
        return text;
    }
    int fds[2] = {-1, -1};
    struct sigaction previous {};
};

TEST_F(JournalTest, ALineIsWrittenAfterTheEventThatShowedIt)
{
    Journal journal(fds[1]);
    journal.Write("今から Kalvora 起動しますね。");
    journal.Write("");
    EXPECT_EQ(ReadAll(), "") << "nothing is written inside the caller";

    QCoreApplication::processEvents();
    EXPECT_EQ(ReadAll(), "今から Kalvora 起動しますね。\n\n");
    EXPECT_EQ(journal.Dropped(), 0U);
}

TEST_F(JournalTest, AFullPipeDropsWholeLinesAndTakesThemAgainOnceRead)
{
    Journal journal(fds[1]);
    const std::string line(1000, 'a');
    for (int i = 0; i < 10; ++i)
        journal.Write(line);
    journal.Flush();
    EXPECT_EQ(journal.Dropped(), 0U) << "what the pipe cannot take yet waits";
    std::string read = ReadAll();

    for (int i = 0; i < 200; ++i)
        journal.Write(line); // past the pending limit while nobody reads
    journal.Flush();
    EXPECT_GT(journal.Dropped(), 0U);
    const auto drain = [&] {
        for (std::string chunk = "-"; !chunk.empty(); read += chunk) {
            journal.Flush();
            chunk = ReadAll();
        }
    };
    drain();
    journal.Write("最後の行");
    drain();
    journal.Finish();
    ASSERT_TRUE(read.ends_with("最後の行\n"));
    std::size_t lines = 0;
    for (std::size_t at = 0, end = 0; (end = read.find('\n', at)) != std::string::npos;
         at = end + 1, ++lines)
        ASSERT_TRUE(read.substr(at, end - at) == line || read.substr(at, end - at) == "最後の行")
            << "line " << lines << " is cut";
    EXPECT_EQ(lines + journal.Dropped(), 211U);
    EXPECT_FALSE(journal.Closed());
}

TEST_F(JournalTest, AReaderThatIsGoneStopsTheJournalAndEveryLineIsCounted)
{
    Journal journal(fds[1]);
    journal.Write("一");
    journal.Flush();
    EXPECT_EQ(ReadAll(), "一\n");

    ::close(fds[0]);
    fds[0] = -1;
    journal.Write("二");
    journal.Flush();
    EXPECT_TRUE(journal.Closed());
    journal.Write("三");
    journal.Finish();
    EXPECT_EQ(journal.Dropped(), 2U);
}

TEST_F(JournalTest, APipeWithoutAReaderFromTheStartCountsEveryLine)
{
    ::close(fds[0]);
    fds[0] = -1;
    Journal journal(fds[1]);
    journal.Write("一");
    journal.Write("二");
    journal.Finish();
    EXPECT_TRUE(journal.Closed());
    EXPECT_EQ(journal.Dropped(), 2U);
}

} // namespace
} // namespace kalvora
