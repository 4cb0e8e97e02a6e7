#pragma once

#include "base/Error.h"
#include "platform/ActiveWindow.h"
#include "platform/FreeSpace.h"
#include "platform/Launcher.h"
#include "platform/LockState.h"
#include "platform/Process.h"
#include "platform/UserName.h"

#include <cstdint>
#include <functional>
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

// Children that never run: each start is recorded, and a watched one ends only when the test
// says so, as a real one would end later from the event loop.
class FakeChildProcesses final : public ChildProcesses {
public:
    struct Started {
        ChildCommand command;
        bool detached = false;
    };

    void Start(const ChildCommand& command, std::function<void(const ChildEnd&)> ended) override
    {
        started.push_back({command, false});
        running.push_back(std::move(ended));
        if (whenStarted)
            whenStarted();
    }
    Status StartDetached(const ChildCommand& command) override
    {
        started.push_back({command, true});
        if (detachedError)
            return std::unexpected(*detachedError);
        return {};
    }

    // Ends the oldest running child.
    void End(int exitCode, const std::string& errorLine = {})
    {
        auto ended = std::move(running.front());
        running.erase(running.begin());
        ended({exitCode, errorLine});
    }

    std::vector<Started> started;
    std::vector<std::function<void(const ChildEnd&)>> running;
    std::optional<Error> detachedError;
    std::function<void()> whenStarted; // what the world looks like to a child as it starts
};

} // namespace kalvora::test
