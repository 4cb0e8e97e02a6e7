#include "support/ReadOnlyFolder.h"

#include "support/Files.h"

#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kalvora::test {
namespace {

constexpr uid_t kNobody = 65534;

void ChangeModes(const std::string& folder, std::filesystem::perms folders,
                 std::filesystem::perms files)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(folder, folders, ec);
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        fs::permissions(entry.path(), entry.is_directory() ? folders : files, ec);
}

} // namespace

std::map<std::string, std::string> FolderSnapshot(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        files[name] = entry.is_directory() ? std::string("/") : ReadBytes(entry.path().string());
    }
    return files;
}

void MakeReadOnly(const std::string& folder)
{
    using p = std::filesystem::perms;
    ChangeModes(folder,
                p::owner_read | p::owner_exec | p::group_read | p::group_exec | p::others_read |
                    p::others_exec,
                p::owner_read | p::group_read | p::others_read);
}

void MakeWritable(const std::string& folder)
{
    using p = std::filesystem::perms;
    ChangeModes(folder,
                p::owner_all | p::group_read | p::group_exec | p::others_read | p::others_exec,
                p::owner_read | p::owner_write | p::group_read | p::others_read);
}

std::vector<std::string> Unprivileged(const std::vector<std::string>& command)
{
    if (::geteuid() != 0)
        return command;
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        return {};
    std::vector<std::string> all{"--reuid=" + std::to_string(kNobody),
                                 "--regid=" + std::to_string(kNobody), "--clear-groups", "--"};
    all.insert(all.end(), command.begin(), command.end());
    all.insert(all.begin(), "/usr/bin/setpriv");
    return all;
}

std::string UnprivilegedName()
{
    const passwd* pw = ::getpwuid(::geteuid() == 0 ? kNobody : ::geteuid());
    return pw != nullptr ? pw->pw_name : std::string();
}

bool RunUnprivileged(const std::function<bool()>& check)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    if (pid < 0)
        return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace kalvora::test
