#pragma once

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kalvora::fuzz {

// A broken property is a crash, so libFuzzer keeps the input that shows it.
[[noreturn]] inline void Broken(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

#define KALVORA_REQUIRE(condition)                                                                 \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::kalvora::fuzz::Broken(#condition, __FILE__, __LINE__);                               \
    } while (false)

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Splits off the text up to the next NUL (or the rest): inputs carry several fields that way.
inline std::string_view NextField(std::string_view& rest)
{
    const auto end = rest.find('\0');
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}

// Files held in memory, so a reader sees exactly the fuzzed bytes and nothing touches the disk.
class MemoryFiles final : public FileSystem {
public:
    std::map<std::string, std::string> files;

    Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override
    {
        auto found = files.find(path);
        if (found == files.end()) {
            if (mode == OpenMode::Read || mode == OpenMode::ReadWrite)
                return Fail(ENOENT, path + ": No such file or directory");
            found = files.emplace(path, std::string()).first;
        }
        return std::make_unique<MemoryFile>(found->second, mode == OpenMode::AppendCreate,
                                            NextId(path));
    }
    Result<std::optional<std::uint64_t>> FileSize(const std::string& path) override
    {
        const auto found = files.find(path);
        if (found == files.end())
            return std::optional<std::uint64_t>();
        return std::optional<std::uint64_t>(found->second.size());
    }
    Result<std::optional<FileInfo>> Identify(const std::string& path) override
    {
        const auto found = files.find(path);
        if (found == files.end())
            return std::optional<FileInfo>();
        return std::optional<FileInfo>(FileInfo{NextId(path), found->second.size()});
    }
    bool IsFolder(const std::string&) override { return true; }
    bool IsPlainFile(const std::string& path) override { return files.contains(path); }
    Status MakeFolder(const std::string&) override { return {}; }
    Result<std::string> ReadAll(const std::string& path) override
    {
        const auto found = files.find(path);
        if (found == files.end())
            return Fail(ENOENT, path + ": No such file or directory");
        return found->second;
    }
    Status ReplaceAll(const std::string& path, std::string_view data) override
    {
        files[path] = std::string(data);
        m_ids.erase(path); // a new file took the name
        return {};
    }
    Status Remove(const std::string& path) override
    {
        files.erase(path);
        m_ids.erase(path);
        return {};
    }
    Status Rename(const std::string& from, const std::string& to) override
    {
        auto found = files.find(from);
        if (found == files.end())
            return Fail(ENOENT, from + ": No such file or directory");
        files[to] = std::move(found->second);
        files.erase(from);
        m_ids[to] = NextId(from);
        m_ids.erase(from);
        return {};
    }
    Status Copy(const std::string& from, const std::string& to) override
    {
        auto data = ReadAll(from);
        if (!data)
            return std::unexpected(data.error());
        return ReplaceAll(to, *data);
    }
    Result<std::vector<std::string>> List(const std::string&, const std::string&) override
    {
        return std::vector<std::string>();
    }

private:
    class MemoryFile final : public File {
    public:
        MemoryFile(std::string& bytes, bool append, FileId id)
            : m_bytes(bytes), m_append(append), m_id(id)
        {
        }
        Result<std::string> ReadAt(std::uint64_t offset, std::size_t length) override
        {
            if (offset >= m_bytes.size())
                return std::string();
            return m_bytes.substr(static_cast<std::size_t>(offset), length);
        }
        Status WriteAt(std::uint64_t offset, std::string_view data) override
        {
            if (m_append)
                return Append(data);
            const auto at = static_cast<std::size_t>(offset);
            if (m_bytes.size() < at + data.size())
                m_bytes.resize(at + data.size(), '\0');
            m_bytes.replace(at, data.size(), data);
            return {};
        }
        Status Append(std::string_view data) override
        {
            m_bytes.append(data);
            return {};
        }
        Result<std::uint64_t> Size() override { return m_bytes.size(); }
        FileId Id() const override { return m_id; }

    private:
        std::string& m_bytes;
        bool m_append;
        FileId m_id;
    };

    FileId NextId(const std::string& path)
    {
        auto [at, added] = m_ids.emplace(path, FileId{1, m_nextInode});
        if (added)
            ++m_nextInode;
        return at->second;
    }

    std::map<std::string, FileId> m_ids;
    std::uint64_t m_nextInode = 1;
};

} // namespace kalvora::fuzz
