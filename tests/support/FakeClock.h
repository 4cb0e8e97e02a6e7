#pragma once

#include "platform/Clock.h"

#include <cstdint>

namespace kalvora::test {

// A clock that moves only when told. The wall clock keeps a hidden millisecond part, so a tick
// of 500 ms changes the wall-clock second every other step, as on a real machine. The wall clock
// is naive local time: no daylight-saving gaps.
class FakeClock final : public Clock {
public:
    explicit FakeClock(ClockMark now = {2024, 1, 1, 9, 0, 0}, std::int64_t tickMs = 3'600'000);

    ClockMark Now() override { return m_now; }
    int WallMillisecond() override { return static_cast<int>(m_wallMs); }
    std::int64_t TickCountMs() override { return m_tickMs; }

    // `now` must be a valid date and time; the millisecond part says how far into its second.
    void SetNow(ClockMark now, int millisecond = 0);
    void SetTickMs(std::int64_t tickMs) { m_tickMs = tickMs; }

    // Both clocks together, as time passes.
    void Advance(std::int64_t seconds) { AdvanceMs(seconds * 1000); }
    void AdvanceMs(std::int64_t ms);
    // The wall clock alone: a suspended machine (the tick stands still) or a clock that is set;
    // negative moves it back.
    void JumpWall(std::int64_t seconds) { JumpWallMs(seconds * 1000); }
    void JumpWallMs(std::int64_t ms) { MoveWallMs(ms); }
    // The tick alone: the wall clock stands still.
    void AdvanceTickMs(std::int64_t ms) { m_tickMs += ms; }

private:
    void MoveWallMs(std::int64_t ms);

    ClockMark m_now;
    std::int64_t m_wallMs = 0; // 0..999 within m_now's second
    std::int64_t m_tickMs;
};

} // namespace kalvora::test
