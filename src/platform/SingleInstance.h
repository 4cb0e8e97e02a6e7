#pragma once

#include "base/Error.h"

#include <string>

namespace kalvora {

enum class InstanceRole {
    First,  // this process holds the lock of the program folder
    Second, // another live process holds it
};

// One running copy per program folder: an exclusive flock on Kalvora.lock there, held as long
// as the object lives. The kernel drops the lock when the holder dies, however it dies.
class SingleInstance {
public:
    // A copy already running makes a Second, not an error; a folder that is missing or not
    // ours to write is an Error.
    static Result<SingleInstance> Claim(const std::string& programFolder);

    SingleInstance(SingleInstance&& other) noexcept;
    SingleInstance& operator=(SingleInstance&& other) noexcept;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance();

    InstanceRole Role() const { return m_fd >= 0 ? InstanceRole::First : InstanceRole::Second; }

private:
    explicit SingleInstance(int fd) : m_fd(fd) {}

    int m_fd = -1;
};

} // namespace kalvora
