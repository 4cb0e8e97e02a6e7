#pragma once

#include "base/Error.h"

#include <cstdint>
#include <string>

namespace kalvora {

// Free space of the drive the system lives on, as an unprivileged user may use it.
class FreeSpaceSource {
public:
    virtual ~FreeSpaceSource() = default;
    virtual Result<std::uint64_t> FreeBytes() = 0;
};

// Bytes available to unprivileged users on the file system holding `path`, as `df` shows them.
Result<std::uint64_t> FreeBytesAt(const std::string& path);

// The root file system.
FreeSpaceSource& RootFreeSpace();

} // namespace kalvora
