#include "platform/SingleInstance.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

namespace kalvora {

Result<SingleInstance> SingleInstance::Claim(const std::string& programFolder)
{
    std::string path = programFolder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "Kalvora.lock";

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
