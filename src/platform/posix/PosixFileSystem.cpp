#include "platform/FileSystem.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace kalvora {
namespace {

std::unexpected<Error> LastError()
{
    return std::unexpected(ErrnoError(errno));
}

// Only regular files hold our records: a FIFO or a device could block a read or never end.
std::unexpected<Error> NotRegular()
{
    return Fail(EINVAL, "通常のファイルではありません (FIFO やデバイスは開きません)。");
}

// Writes all of `data`, at `offset` or, without one, at the file position; retries short
// writes and interruptions.
Status WriteFully(int fd, std::string_view data, std::optional<std::uint64_t> offset)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = offset ? ::pwrite(fd, data.data() + done, data.size() - done,
                                            static_cast<off_t>(*offset + done))
                                 : ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// A folder with the set-group-ID bit is shared by the members of its group (a lab or family
// computer): what we create there must stay readable and writable for them whatever our umask.
bool InSharedFolder(const std::string& path)
{
    const std::string folder = FolderOf(path);
    struct stat st {};
    return ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_mode & S_ISGID) != 0;
}

// Gives the group read and write on a file of ours that the umask left without them.
void FitShared(int fd, const std::string& path)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 0060) == 0060)
        return;
    if (InSharedFolder(path))
        (void)::fchmod(fd, static_cast<mode_t>((st.st_mode & 07777) | 0060));
}

FileId IdOf(const struct stat& st)
{
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

class PosixFile final : public File {
public:
    PosixFile(int fd, const struct stat& st) : m_fd(fd), m_id(IdOf(st)) {}
    ~PosixFile() override { ::close(m_fd); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    Result<std::string> ReadAt(std::uint64_t offset, std::size_t length) override
    {
        std::string out(length, '\0');
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n =
                ::pread(m_fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return LastError();
            }
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        out.resize(done);
        return out;
    }

    Status WriteAt(std::uint64_t offset, std::string_view data) override
    {
        return WriteFully(m_fd, data, offset);
    }

    Status Append(std::string_view data) override { return WriteFully(m_fd, data, std::nullopt); }

    Result<std::uint64_t> Size() override
    {
        struct stat st {};
        if (fstat(m_fd, &st) != 0)
            return LastError();
        return static_cast<std::uint64_t>(st.st_size);
    }

    FileId Id() const override { return m_id; }

private:
    int m_fd;
    FileId m_id;
};

class PosixFileSystem final : public FileSystem {
public:
    Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override
    {
        // O_NONBLOCK: a FIFO without a writer would otherwise hold the open for ever. It changes
        // nothing for a regular file, the only kind let through below.
        int flags = O_CLOEXEC | O_NONBLOCK;
        switch (mode) {
        case OpenMode::Read: flags |= O_RDONLY; break;
        case OpenMode::ReadWrite: flags |= O_RDWR; break;
        case OpenMode::ReadWriteCreate: flags |= O_RDWR | O_CREAT; break;
        case OpenMode::AppendCreate: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
        }
        // The umask decides who else may read and write, as for any program's files.
        const int fd = ::open(path.c_str(), flags, 0666);
        if (fd < 0)
            return errno == ENXIO ? NotRegular() : LastError(); // a FIFO opened for writing
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return std::unexpected(ErrnoError(error));
        }
        // Checked on the descriptor itself, before the first read or write.
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return S_ISDIR(st.st_mode) ? std::unexpected(ErrnoError(EISDIR)) : NotRegular();
        }
        if ((flags & O_CREAT) != 0)
            FitShared(fd, path);
        return std::unique_ptr<File>(new PosixFile(fd, st));
    }

    Result<std::optional<std::uint64_t>> FileSize(const std::string& path) override
    {
        auto info = Identify(path);
        if (!info)
            return std::unexpected(std::move(info.error()));
        if (!info->has_value())
            return std::optional<std::uint64_t>{};
        return std::optional<std::uint64_t>{(*info)->size};
    }

    Result<std::optional<FileInfo>> Identify(const std::string& path) override
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return std::optional<FileInfo>{};
            return LastError();
        }
        if (!S_ISREG(st.st_mode))
            return std::optional<FileInfo>{};
        return std::optional<FileInfo>{FileInfo{IdOf(st), static_cast<std::uint64_t>(st.st_size)}};
    }

    bool IsPlainFile(const std::string& path) override
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    bool IsFolder(const std::string& path) override
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    Status MakeFolder(const std::string& path) override
    {
        std::string p = path;
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        if (::mkdir(p.c_str(), 0777) != 0)
            return LastError();
        // Below a shared folder the set-group-ID bit is inherited; the group also needs to write.
        struct stat st {};
        if (InSharedFolder(p) && ::stat(p.c_str(), &st) == 0 && st.st_uid == ::geteuid())
            (void)::chmod(p.c_str(), static_cast<mode_t>((st.st_mode & 07777) | 02070));
        return {};
    }

    Result<std::string> ReadAll(const std::string& path) override
    {
        auto file = Open(path, OpenMode::Read);
        if (!file)
            return std::unexpected(file.error());
        auto size = (*file)->Size();
        if (!size)
            return std::unexpected(size.error());
        return (*file)->ReadAt(0, static_cast<std::size_t>(*size));
    }

    Status ReplaceAll(const std::string& path, std::string_view data) override
    {
        const std::string temp = path + ".tmp~";
        ::unlink(temp.c_str()); // a leftover from an interrupted rewrite
        // Made fresh: whatever appears at the name meanwhile, a link above all, is not written
        // through.
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            return LastError();
        FitShared(fd, temp);
        auto written = WriteFully(fd, data, std::nullopt);
        if (written && ::fsync(fd) != 0)
            written = LastError();
        if (::close(fd) != 0 && written)
            written = LastError();
        if (written && ::rename(temp.c_str(), path.c_str()) != 0)
            written = LastError();
        if (!written)
            ::unlink(temp.c_str());
        return written;
    }

    Status Remove(const std::string& path) override
    {
        if (::unlink(path.c_str()) != 0)
            return LastError();
        return {};
    }

    Status Rename(const std::string& from, const std::string& to) override
    {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return LastError();
        return {};
    }

    Status Copy(const std::string& from, const std::string& to) override
    {
        auto data = ReadAll(from);
        if (!data)
            return std::unexpected(data.error());
        return ReplaceAll(to, *data);
    }

    Result<std::vector<std::string>> List(const std::string& folder,
                                          const std::string& pattern) override
    {
        DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
        if (dir == nullptr)
            return LastError();
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // Windows matched names without regard to case.
            if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
                continue;
            struct stat st {};
            const std::string full =
                folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
            if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                names.push_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

    Result<std::vector<FolderEntry>> ListEntries(const std::string& folder) override
    {
        // O_NOFOLLOW: a link standing for the folder is not walked into.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return LastError();
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) {
            const auto error = LastError();
            ::close(fd);
            return error;
        }
        std::vector<FolderEntry> entries;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat st {};
            FolderEntry item{name, FolderEntry::Kind::Other};
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(st.st_mode))
                    item.kind = FolderEntry::Kind::Link;
                else if (S_ISDIR(st.st_mode))
                    item.kind = FolderEntry::Kind::Folder;
                else if (S_ISREG(st.st_mode))
                    item.kind = FolderEntry::Kind::File;
            }
            entries.push_back(std::move(item));
        }
        ::closedir(dir);
        std::sort(entries.begin(), entries.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
        return entries;
    }

    Status RemoveFolder(const std::string& path) override
    {
        std::string p = path;
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return ::unlink(p.c_str()) == 0 ? Status{} : LastError();
        if (::rmdir(p.c_str()) != 0)
            return LastError();
        return {};
    }
};

} // namespace

void ShareWithGroup(const std::string& path)
{
    // By path, never by opening it: closing a descriptor of a file would drop the locks SQLite
    // holds on it in this process.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 0060) == 0060)
        return;
    if (InSharedFolder(path))
        (void)::chmod(path.c_str(), static_cast<mode_t>((st.st_mode & 07777) | 0060));
}

Result<std::vector<FolderEntry>> FileSystem::ListEntries(const std::string&)
{
    return std::unexpected(ErrnoError(ENOSYS));
}

Status FileSystem::RemoveFolder(const std::string&)
{
    return std::unexpected(ErrnoError(ENOSYS));
}

FileSystem& PosixFiles()
{
    static PosixFileSystem fs;
    return fs;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void DeleteFileQuietly(FileSystem& fs, const std::string& path)
{
    const std::string name = NameOf(path);
    if (name.find_first_of("*?") == std::string::npos) {
        (void)fs.Remove(path);
        return;
    }
    const std::string folder = FolderOf(path);
    auto names = fs.List(folder, name);
    if (!names)
        return;
    for (const auto& match : *names)
        (void)fs.Remove(folder + match);
}

} // namespace kalvora
