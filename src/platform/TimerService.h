#pragma once

namespace kalvora {

// Interval timers the logic arms by number; the owner calls the logic back on each elapse.
class TimerService {
public:
    virtual ~TimerService() = default;
    virtual void Start(int timer, int intervalMs) = 0;
    virtual void Stop(int timer) = 0;
};

} // namespace kalvora
