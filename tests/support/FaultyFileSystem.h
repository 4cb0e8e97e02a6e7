#pragma once

#include "platform/FileSystem.h"

#include <cerrno>
#include <optional>
#include <string>

namespace kalvora::test {

// Passes every call to the real file system until told to fail: after a number of further
// operations, or for every path that contains a given text. Each Open, read, write, size,
// rename, ... counts as one operation.
class FaultyFileSystem : public FileSystem {
public:
    explicit FaultyFileSystem(FileSystem& inner = PosixFiles()) : m_inner(inner) {}

    // The (n+1)-th operation from now and all after it fail with `errnum`.
    void FailAfter(int n, int errnum = EIO)
    {
        m_budget = n;
        m_errno = errnum;
    }
    // Operations on paths containing `part` fail with `errnum`.
    void FailPaths(std::string part, int errnum = EIO)
    {
        m_pathPart = std::move(part);
        m_errno = errnum;
    }
    // Only the (n+1)-th operation from now fails: a passing fault, after which a repair can run.
    void FailOnly(int n, int errnum = EIO)
    {
        m_once = n;
        m_errno = errnum;
    }
    // The process is killed at the (n+1)-th operation from now, before it runs: a crash
    // between any two steps, for a child process the test forks.
    void KillAfter(int n) { m_kill = n; }
    void Heal()
    {
        m_once.reset();
        m_budget.reset();
        m_pathPart.reset();
    }
    int Operations() const { return m_operations; }
    int Opens() const { return m_opens; }

    // Counts one operation; returns the error when it must fail.
    std::optional<Error> Step(const std::string& path);

    Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override;
    Result<std::optional<std::uint64_t>> FileSize(const std::string& path) override;
    Result<std::optional<FileInfo>> Identify(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    bool IsPlainFile(const std::string& path) override;
    Status MakeFolder(const std::string& path) override;
    Result<std::string> ReadAll(const std::string& path) override;
    Status ReplaceAll(const std::string& path, std::string_view data) override;
    Status Remove(const std::string& path) override;
    Status Rename(const std::string& from, const std::string& to) override;
    Status Copy(const std::string& from, const std::string& to) override;
    Result<std::vector<std::string>> List(const std::string& folder,
                                          const std::string& pattern) override;
    Result<std::vector<FolderEntry>> ListEntries(const std::string& folder) override;
    Status RemoveFolder(const std::string& path) override;

private:
    bool FailsByPath(const std::string& path) const
    {
        return m_pathPart && path.find(*m_pathPart) != std::string::npos;
    }

    FileSystem& m_inner;
    std::optional<int> m_budget;
    std::optional<int> m_once;
    std::optional<int> m_kill;
    std::optional<std::string> m_pathPart;
    int m_errno = EIO;
    int m_operations = 0;
    int m_opens = 0;
};

} // namespace kalvora::test
