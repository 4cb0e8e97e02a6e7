#include "platform/Process.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvora {

void TerminateAtOnce()
{
    ::_exit(0);
}

std::string ProgramBesideSelf(const std::string& name)
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return name;
    const std::string beside = (self.parent_path() / name).string();
    struct stat st {};
    if (::stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(beside.c_str(), X_OK) == 0)
        return beside;
    return name;
}

} // namespace kalvora
