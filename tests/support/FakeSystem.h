#pragma once

#include "base/Error.h"
#include "platform/ActiveWindow.h"
#include "platform/FreeSpace.h"
#include "platform/Launcher.h"
#include "platform/LockState.h"
#include "platform/UserName.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kalvora::test {

class FakeFreeSpace final : public FreeSpaceSource {
public:
    explicit FakeFreeSpace(std::uint64_t freeBytes = 100ULL << 30) : bytes(freeBytes) {}

    Result<std::uint64_t> FreeBytes() override
    {
        ++calls;
        if (error)
            return std::unexpected(*error);
        return bytes;
    }

    std::uint64_t bytes;
    std::optional<Error> error; // when set, every call fails with it
    int calls = 0;
};

class FakeActiveWindow final : public ActiveWindowSource {
public:
    std::string ActiveWindowTitle() override
    {
        ++calls;
        return title;
    }

    std::string title; // empty: no window, or none that can be known
    int calls = 0;
};

// Lock changes as a test sets them, each stamped with the tick second it gives.
class FakeLockState final : public LockStateSource {
public:
    void Set(bool locked, std::int32_t tickSecond,
             LockChange::Cause cause = LockChange::Cause::Signal)
    {
        pending.push_back({locked, tickSecond, cause});
    }
    std::vector<LockChange> TakeChanges() override
    {
        ++calls;
        return std::exchange(pending, {});
    }
    bool Known() const override { return known; }

    std::vector<LockChange> pending;
    bool known = true;
    int calls = 0;
};

class FixedUserName final : public UserNameSource {
public:
    explicit FixedUserName(std::string name) : m_name(std::move(name)) {}
    std::string UserName() override { return m_name; }

private:
    std::string m_name;
};

// Records what would have been opened; nothing is started.
class RecordingLauncher final : public Launcher {
public:
    Status Open(const std::string& path) override
    {
        opened.push_back(path);
        if (error)
            return std::unexpected(*error);
        return {};
    }
    Status OpenDocument(const std::string& path) override
    {
        documents.push_back(path);
        if (error)
            return std::unexpected(*error);
        return {};
    }

    std::vector<std::string> opened;
    std::vector<std::string> documents;
    std::optional<Error> error;
};

} // namespace kalvora::test
