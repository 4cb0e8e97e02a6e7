#include "platform/SingleInstance.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <csignal>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace kalvora;
using kalvora::test::Reap;
using kalvora::test::TempFolder;

extern char** environ;

namespace {

// -1 for an error, otherwise the role as a number.
int RoleCode(const Result<SingleInstance>& claim)
{
    return claim ? static_cast<int>(claim->Role()) : -1;
}

// Claims in a child process, which reports what it got through a pipe and then either exits
// or stays alive holding the lock until it is killed.
struct Child {
    pid_t pid = -1;
    int code = -2;
};

Child ClaimInChild(const std::string& folder, bool stay)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const auto claim = SingleInstance::Claim(folder);
        const char code = static_cast<char>(RoleCode(claim));
        [[maybe_unused]] const auto written = ::write(fds[1], &code, 1);
        while (stay)
            ::pause();
        ::_exit(0);
    }
    ::close(fds[1]);
    char code = -2;
    if (::read(fds[0], &code, 1) != 1)
        code = -2;
    ::close(fds[0]);
    return {pid, code};
}

} // namespace

TEST(SingleInstance, WhileHeldAnotherClaimIsSecond)
{
    TempFolder home;
    std::string folder = home.Path();
    folder.pop_back(); // works without the trailing "/" too
    const auto first = SingleInstance::Claim(folder);
    ASSERT_TRUE(first.has_value()) << first.error().description;
    EXPECT_EQ(first->Role(), InstanceRole::First);
    EXPECT_TRUE(kalvora::test::Exists(home / "Kalvora.lock"));

    const auto second = SingleInstance::Claim(home.Path());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->Role(), InstanceRole::Second);
}

TEST(SingleInstance, TheLockGoesWithTheObjectThatHoldsIt)
{
    TempFolder home;
    auto first = SingleInstance::Claim(home.Path());
    ASSERT_EQ(RoleCode(first), static_cast<int>(InstanceRole::First));
    {
        const SingleInstance moved = std::move(*first);
        EXPECT_EQ(moved.Role(), InstanceRole::First);
        EXPECT_EQ(RoleCode(SingleInstance::Claim(home.Path())),
                  static_cast<int>(InstanceRole::Second));
    }
    // Released with the object it moved to; the moved-from one holds nothing.
    EXPECT_EQ(RoleCode(SingleInstance::Claim(home.Path())), static_cast<int>(InstanceRole::First));
}

TEST(SingleInstance, LockOfAnotherProcessEndsWhenItIsKilled)
{
    TempFolder home;
    const Child holder = ClaimInChild(home.Path(), true);
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ(holder.code, static_cast<int>(InstanceRole::First));

    EXPECT_EQ(RoleCode(SingleInstance::Claim(home.Path())), static_cast<int>(InstanceRole::Second));

    Reap(holder.pid, SIGKILL);
    const auto after = SingleInstance::Claim(home.Path());
    EXPECT_EQ(RoleCode(after), static_cast<int>(InstanceRole::First));

    // And the other way round: with us holding it, another process is second.
    const Child late = ClaimInChild(home.Path(), false);
    EXPECT_EQ(late.code, static_cast<int>(InstanceRole::Second));
    Reap(late.pid, 0);
}

TEST(SingleInstance, ProgramsWeStartDoNotKeepTheLock)
{
    TempFolder home;
    auto claim = SingleInstance::Claim(home.Path());
    ASSERT_EQ(RoleCode(claim), static_cast<int>(InstanceRole::First));
    std::optional<SingleInstance> first(std::move(*claim));

    pid_t pid = -1;
    char sleepName[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleepName, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);

    first.reset();
    EXPECT_EQ(RoleCode(SingleInstance::Claim(home.Path())), static_cast<int>(InstanceRole::First));
    Reap(pid, SIGKILL);
}

TEST(SingleInstance, UnusableFoldersAreErrors)
{
    TempFolder home;
    ASSERT_EQ(::mkdir((home / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((home / "folder/Kalvora.lock").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((home / "linked").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((home / "elsewhere").c_str(), (home / "linked/Kalvora.lock").c_str()), 0);

    struct Case {
        std::string folder;
        int code;
    } cases[] = {
        {home / "missing/", ENOENT},
        {home / "folder/", EISDIR}, // the lock's name is taken by a folder
        {home / "linked/", ELOOP},  // never follow a link planted in its place
    };
    for (const auto& c : cases) {
        const auto claim = SingleInstance::Claim(c.folder);
        ASSERT_FALSE(claim.has_value()) << c.folder;
        EXPECT_EQ(claim.error().code, c.code) << c.folder;
        EXPECT_FALSE(kalvora::test::Exists(home / "elsewhere"));
    }
}

TEST(SingleInstance, FolderWithoutWriteRightsIsAnError)
{
    TempFolder home;
    ASSERT_EQ(::chmod(home.Path().c_str(), 0755), 0);
    const std::string locked = home / "locked/";
    ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);

    // Root may write anywhere, so the claim is made by a child that gives up root first.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const auto claim = SingleInstance::Claim(locked);
        ::_exit(!claim.has_value() && claim.error().code == EACCES ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SingleInstance, TheHolderIsFoundWithoutTakingTheLockOrMakingItsFile)
{
    TempFolder home;
    EXPECT_FALSE(SingleInstance::FindHolder(home.Path()));
    EXPECT_FALSE(kalvora::test::Exists(home / "Kalvora.lock"));

    const Child child = ClaimInChild(home.Path(), true);
    ASSERT_EQ(child.code, static_cast<int>(InstanceRole::First));
    const auto holder = SingleInstance::FindHolder(home.Path());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, child.pid);
    EXPECT_TRUE(holder->ours);
    EXPECT_EQ(holder->uid, ::geteuid());
    EXPECT_FALSE(holder->userName.empty());
    // Only looked at: the recorder keeps its lock.
    EXPECT_EQ(RoleCode(SingleInstance::Claim(home.Path())), static_cast<int>(InstanceRole::Second));
    Reap(child.pid, SIGKILL);
    EXPECT_FALSE(SingleInstance::FindHolder(home.Path()));
}
