#pragma once

#include <cstdint>
#include <vector>

namespace kalvora {

// A change of the session's lock state, stamped with the tick second it became known.
struct LockChange {
    enum class Cause {
        Signal, // the desktop said so
        Lost,   // the source went away; counted as unlocked from then on
    };
    bool locked = false;
    std::int32_t tickSecond = 0;
    Cause cause = Cause::Signal;

    friend bool operator==(const LockChange&, const LockChange&) = default;
};

// Whether the user's session is locked. The tick asks every second, so an implementation keeps
// what the desktop last told it and never waits on the bus here.
class LockStateSource {
public:
    virtual ~LockStateSource() = default;
    // The changes since the last call, oldest first.
    virtual std::vector<LockChange> TakeChanges() = 0;
    // False when no source of the lock state was found: the session then counts as unlocked.
    virtual bool Known() const = 0;
};

// For a recorder without a desktop bus: never locked.
class NoLockState final : public LockStateSource {
public:
    std::vector<LockChange> TakeChanges() override { return {}; }
    bool Known() const override { return false; }
};

} // namespace kalvora
