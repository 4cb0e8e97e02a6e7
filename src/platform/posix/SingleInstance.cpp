#include "platform/SingleInstance.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace kalvora {
namespace {

std::string LockPath(const std::string& programFolder)
{
    std::string path = programFolder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + "Kalvora.lock";
}

// The pid of the flock held on the file, from /proc/locks lines such as
// "3: FLOCK  ADVISORY  WRITE 1234 fe:00:10961448 0 EOF"; waiters ("3: -> FLOCK ...") hold nothing.
std::optional<int> FlockHolder(const struct stat& file)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, type, advice, mode, pid, where;
        if (!(words >> number >> type) || type != "FLOCK" ||
            !(words >> advice >> mode >> pid >> where))
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 ||
            major != ::major(file.st_dev) || minor != ::minor(file.st_dev) ||
            inode != static_cast<unsigned long long>(file.st_ino))
            continue;
        int value = 0;
        const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
        return error == std::errc() && end == pid.data() + pid.size() ? value : 0;
    }
    return std::nullopt;
}

// The effective uid of a process, from the "Uid:" line of its status (readable whoever runs it,
// unlike the owner of its /proc entries after a change of user).
std::optional<unsigned> UidOf(int pid)
{
    if (pid <= 0)
        return std::nullopt;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("Uid:"))
            continue;
        std::istringstream words(line.substr(4));
        unsigned real = 0, effective = 0;
        if (words >> real >> effective)
            return effective;
        return std::nullopt;
    }
    return std::nullopt;
}

std::string NameOfUid(unsigned uid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_name == nullptr)
        return std::string();
    return found->pw_name;
}

} // namespace

std::optional<InstanceHolder> SingleInstance::FindHolder(const std::string& programFolder)
{
    struct stat file {};
    if (::lstat(LockPath(programFolder).c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return std::nullopt;
    const auto pid = FlockHolder(file);
    if (!pid)
        return std::nullopt;
    InstanceHolder holder;
    holder.pid = *pid;
    holder.uid = UidOf(*pid);
    holder.ours = holder.uid && *holder.uid == ::geteuid();
    if (holder.uid)
        holder.userName = NameOfUid(*holder.uid);
    return holder;
}

Result<SingleInstance> SingleInstance::Claim(const std::string& programFolder)
{
    const std::string path = LockPath(programFolder);

    // Read-only is enough for flock and works on a lock file someone made read-only.
    // O_CLOEXEC: a program we start must not inherit the lock and outlive us holding it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return std::unexpected(ErrnoError(errno));
    // Every member of a shared folder opens the lock, whatever umask made it; also mends a lock
    // of ours left private by an older start.
    ShareWithGroup(path);

    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return SingleInstance(fd);

    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return SingleInstance(-1);
    return std::unexpected(ErrnoError(error));
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

SingleInstance& SingleInstance::operator=(SingleInstance&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace kalvora
