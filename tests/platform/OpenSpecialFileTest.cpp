#include "platform/FileSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kalvora;

// A FIFO with nobody at its other end, or a device, where a record file is expected: every way
// of opening refuses it at once instead of waiting for a writer or reading without end.
TEST(OpenSpecialFile, OnlyARegularFileIsOpenedAndNothingWaits)
{
    test::TempFolder home;
    const std::string fifo = home / "Kalvo.KVD";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        OpenMode mode;
    } cases[] = {
        {fifo, OpenMode::Read},
        {fifo, OpenMode::ReadWrite},
        {fifo, OpenMode::ReadWriteCreate},
        {fifo, OpenMode::AppendCreate},
        {"/dev/zero", OpenMode::Read},
        {"/dev/null", OpenMode::ReadWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(static_cast<int>(c.mode)));
        auto opened = PosixFiles().Open(c.path, c.mode);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().description,
                  "通常のファイルではありません (FIFO やデバイスは開きません)。");
    }
    EXPECT_FALSE(PosixFiles().ReadAll(fifo));
    const std::string folder = home / "Personal";
    ASSERT_TRUE(PosixFiles().MakeFolder(folder));
    EXPECT_EQ(PosixFiles().Open(folder, OpenMode::Read).error().code, EISDIR);
}
