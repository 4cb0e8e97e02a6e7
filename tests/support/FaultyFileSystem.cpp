#include "support/FaultyFileSystem.h"

#include <csignal>

namespace kalvora::test {
namespace {

class FaultyFile final : public File {
public:
    FaultyFile(FaultyFileSystem& owner, std::unique_ptr<File> inner, std::string path)
        : m_owner(owner), m_inner(std::move(inner)), m_path(std::move(path))
    {
    }

    Result<std::string> ReadAt(std::uint64_t offset, std::size_t length) override
    {
        if (auto e = m_owner.Step(m_path))
            return std::unexpected(*e);
        return m_inner->ReadAt(offset, length);
    }
    Status WriteAt(std::uint64_t offset, std::string_view data) override
    {
        if (auto e = m_owner.Step(m_path))
            return std::unexpected(*e);
        return m_inner->WriteAt(offset, data);
    }
    Status Append(std::string_view data) override
    {
        if (auto e = m_owner.Step(m_path))
            return std::unexpected(*e);
        return m_inner->Append(data);
    }
    Result<std::uint64_t> Size() override
    {
        if (auto e = m_owner.Step(m_path))
            return std::unexpected(*e);
        return m_inner->Size();
    }
    FileId Id() const override { return m_inner->Id(); }

private:
    FaultyFileSystem& m_owner;
    std::unique_ptr<File> m_inner;
    std::string m_path;
};

} // namespace

std::optional<Error> FaultyFileSystem::Step(const std::string& path)
{
    ++m_operations;
    if (m_kill && (*m_kill)-- == 0)
        ::raise(SIGKILL);
    bool fail = false;
    if (m_budget) {
        if (*m_budget <= 0)
            fail = true;
        else
            --*m_budget;
    }
    if (m_once) {
        if (*m_once == 0)
            fail = true;
        --*m_once;
    }
    if (FailsByPath(path))
        fail = true;
    if (!fail)
        return std::nullopt;
    return ErrnoError(m_errno);
}

Result<std::unique_ptr<File>> FaultyFileSystem::Open(const std::string& path, OpenMode mode)
{
    ++m_opens;
    if (auto e = Step(path))
        return std::unexpected(*e);
    auto file = m_inner.Open(path, mode);
    if (!file)
        return std::unexpected(file.error());
    return std::unique_ptr<File>(new FaultyFile(*this, std::move(*file), path));
}

Result<std::optional<std::uint64_t>> FaultyFileSystem::FileSize(const std::string& path)
{
    if (auto e = Step(path))
        return std::unexpected(*e);
    return m_inner.FileSize(path);
}

Result<std::optional<FileInfo>> FaultyFileSystem::Identify(const std::string& path)
{
    if (auto e = Step(path))
        return std::unexpected(*e);
    return m_inner.Identify(path);
}

bool FaultyFileSystem::IsFolder(const std::string& path)
{
    return m_inner.IsFolder(path);
}

bool FaultyFileSystem::IsPlainFile(const std::string& path)
{
    return m_inner.IsPlainFile(path);
}

Status FaultyFileSystem::MakeFolder(const std::string& path)
{
    if (auto e = Step(path))
        return std::unexpected(*e);
    return m_inner.MakeFolder(path);
}

Result<std::string> FaultyFileSystem::ReadAll(const std::string& path)
{
    ++m_opens;
    if (auto e = Step(path))
        return std::unexpected(*e);
    return m_inner.ReadAll(path);
}

Status FaultyFileSystem::ReplaceAll(const std::string& path, std::string_view data)
{
    if (auto e = Step(path))
        return std::unexpected(*e);
    return m_inner.ReplaceAll(path, data);
}

Status FaultyFileSystem::Remove(const std::string& path)
{
    if (auto e = Step(path))
        return std::unexpected(*e);
    return m_inner.Remove(path);
}

Status FaultyFileSystem::Rename(const std::string& from, const std::string& to)
{
    if (auto e = Step(from))
        return std::unexpected(*e);
    if (FailsByPath(to)) // the destination fails too, within the same operation
        return std::unexpected(ErrnoError(m_errno));
    return m_inner.Rename(from, to);
}

Status FaultyFileSystem::Copy(const std::string& from, const std::string& to)
{
    if (auto e = Step(from))
        return std::unexpected(*e);
    if (FailsByPath(to)) // the destination fails too, within the same operation
        return std::unexpected(ErrnoError(m_errno));
    return m_inner.Copy(from, to);
}

Result<std::vector<std::string>> FaultyFileSystem::List(const std::string& folder,
                                                        const std::string& pattern)
{
    if (auto e = Step(folder))
        return std::unexpected(*e);
    return m_inner.List(folder, pattern);
}

Result<std::vector<FolderEntry>> FaultyFileSystem::ListEntries(const std::string& folder)
{
    if (auto e = Step(folder))
        return std::unexpected(*e);
    return m_inner.ListEntries(folder);
}

Status FaultyFileSystem::RemoveFolder(const std::string& path)
{
    if (auto e = Step(path))
        return std::unexpected(*e);
    return m_inner.RemoveFolder(path);
}

} // namespace kalvora::test
