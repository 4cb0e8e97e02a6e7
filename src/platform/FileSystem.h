#pragma once

#include "base/Error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

// Identity of an open file, so a cache can tell when a path now names a different file
// (a whole-file rewrite renames a new file into place).
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

class File {
public:
    virtual ~File() = default;
    // Reads up to `length` bytes at `offset`; fewer at the end of the file.
    virtual Result<std::string> ReadAt(std::uint64_t offset, std::size_t length) = 0;
    virtual Status WriteAt(std::uint64_t offset, std::string_view data) = 0;
    virtual Status Append(std::string_view data) = 0;
    virtual Result<std::uint64_t> Size() = 0;
    virtual FileId Id() const = 0;
};

// What a path names: its identity and length.
struct FileInfo {
    FileId id;
    std::uint64_t size = 0;
};

// One entry of a folder as the folder itself holds it: a symbolic link is a link, never what
// it points to.
struct FolderEntry {
    enum class Kind { File, Folder, Link, Other };
    std::string name;
    Kind kind = Kind::Other;
};

enum class OpenMode {
    Read,            // the file must exist
    ReadWrite,       // the file must exist
    ReadWriteCreate, // created empty when missing
    AppendCreate,    // created empty when missing; writes go to the end
};

// Every file access of the stores goes through this, so tests can make any operation fail.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) = 0;
    // Length of a regular file; nullopt when nothing exists at the path.
    virtual Result<std::optional<std::uint64_t>> FileSize(const std::string& path) = 0;
    // Identity and length of the regular file at the path; nullopt when there is none. One look
    // at the path, so a file kept open can be checked against it cheaply.
    virtual Result<std::optional<FileInfo>> Identify(const std::string& path) = 0;
    virtual bool IsFolder(const std::string& path) = 0;
    // A regular file at the path itself, not reached through a symbolic link.
    virtual bool IsPlainFile(const std::string& path) = 0;
    virtual Status MakeFolder(const std::string& path) = 0;
    virtual Result<std::string> ReadAll(const std::string& path) = 0;
    // Writes a whole new file through a temporary file and an atomic rename.
    virtual Status ReplaceAll(const std::string& path, std::string_view data) = 0;
    virtual Status Remove(const std::string& path) = 0;
    virtual Status Rename(const std::string& from, const std::string& to) = 0;
    virtual Status Copy(const std::string& from, const std::string& to) = 0;
    // Names (not paths) of the regular files in `folder` matching a pattern with * and ?.
    virtual Result<std::vector<std::string>> List(const std::string& folder,
                                                  const std::string& pattern) = 0;
    // Every entry of the folder but "." and "..", dot-files included. File systems that do not
    // need folder walks keep the refusal.
    virtual Result<std::vector<FolderEntry>> ListEntries(const std::string& folder);
    // Removes an empty folder (or a symbolic link standing where one was expected).
    virtual Status RemoveFolder(const std::string& path);
};

// The real file system of this machine.
FileSystem& PosixFiles();

// Deletes the file, or every file matching a path whose name holds * or ?; ignores every error.
void DeleteFileQuietly(FileSystem& fs, const std::string& path);

// In a folder with the set-group-ID bit, gives the group read and write on a file of ours that
// lacks them (files another library created, as SQLite does). Errors are ignored.
void ShareWithGroup(const std::string& path);

// Folder part and name part of a "/" path ("a/b/c.txt" -> "a/", "c.txt").
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

} // namespace kalvora
