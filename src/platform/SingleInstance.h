#pragma once

#include "base/Error.h"

#include <optional>
#include <string>

namespace kalvora {

// The process that holds the lock of a program folder, as the kernel lists it.
struct InstanceHolder {
    int pid = 0;                 // 0 when the kernel cannot name it here (another pid namespace)
    bool ours = false;           // run by this process's own user
    std::optional<unsigned> uid; // unknown when its process cannot be looked at
    std::string userName;        // empty when the uid has no name
};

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

    // Who holds the folder's lock, without taking it or creating the lock file: a recorder of
    // another member of a shared folder is told apart from none. nullopt when nobody holds it
    // or the kernel does not say.
    static std::optional<InstanceHolder> FindHolder(const std::string& programFolder);

private:
    explicit SingleInstance(int fd) : m_fd(fd) {}

    int m_fd = -1;
};

} // namespace kalvora
