#include "platform/FreeSpace.h"

#include <cerrno>
#include <sys/statvfs.h>

namespace kalvora {
namespace {

class StatvfsFreeSpace final : public FreeSpaceSource {
public:
    Result<std::uint64_t> FreeBytes() override { return FreeBytesAt("/"); }
};

} // namespace

Result<std::uint64_t> FreeBytesAt(const std::string& path)
{
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0)
        return std::unexpected(ErrnoError(errno));
    // f_bavail, not f_bfree: the blocks kept for root are not ours to fill.
    return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
}

FreeSpaceSource& RootFreeSpace()
{
    static StatvfsFreeSpace source;
    return source;
}

} // namespace kalvora
