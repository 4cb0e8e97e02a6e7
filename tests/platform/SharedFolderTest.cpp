#include "platform/FileSystem.h"
#include "platform/SingleInstance.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace kalvora;

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The umask of a user who keeps files to himself, restored afterwards.
class SharedFolderTest : public ::testing::Test {
protected:
    void SetUp() override { m_old = ::umask(022); }
    void TearDown() override { ::umask(m_old); }

    test::TempFolder home;

private:
    mode_t m_old = 0;
};

} // namespace

TEST_F(SharedFolderTest, EverythingMadeInASetGroupIdFolderIsGroupWritable)
{
    FileSystem& fs = PosixFiles();
    const std::string shared = home / "shared";
    ASSERT_TRUE(fs.MakeFolder(shared));
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);

    ASSERT_TRUE(fs.Open(shared + "/opened", OpenMode::ReadWriteCreate));
    ASSERT_TRUE(fs.Open(shared + "/LogFile.log", OpenMode::AppendCreate));
    ASSERT_TRUE(fs.ReplaceAll(shared + "/Users.sys", "x"));
    ASSERT_TRUE(fs.MakeFolder(shared + "/Personal"));
    std::ofstream(shared + "/Registry.db") << "x"; // as SQLite makes it, with the umask
    ShareWithGroup(shared + "/Registry.db");
    ASSERT_TRUE(SingleInstance::Claim(shared + "/"));

    for (const char* name : {"opened", "LogFile.log", "Users.sys", "Registry.db"})
        EXPECT_EQ(ModeOf(shared + "/" + name), 0664U) << name;
    EXPECT_EQ(ModeOf(shared + "/Personal"), 02775U);
    // Another member only reads the lock file to take the lock.
    EXPECT_EQ(ModeOf(shared + "/Kalvora.lock") & 0044U, 0044U);

    // Outside a shared folder the umask decides, as for any program.
    ASSERT_TRUE(fs.ReplaceAll(home / "private", "x"));
    ShareWithGroup(home / "private");
    EXPECT_EQ(ModeOf(home / "private"), 0644U);
    ASSERT_TRUE(fs.MakeFolder(home / "own"));
    EXPECT_EQ(ModeOf(home / "own"), 0755U);
}
