#include "platform/qt/QtTimerService.h"

namespace kalvora {

QtTimerService::QtTimerService(std::function<void(int)> elapsed, QObject* parent) : QObject(parent)
{
    for (int i = 0; i < 3; ++i)
        connect(&m_timers[static_cast<std::size_t>(i)], &QTimer::timeout, this,
                [elapsed, i] { elapsed(i); });
}

void QtTimerService::Start(int timer, int intervalMs)
{
    if (timer >= 0 && timer < 3)
        m_timers[static_cast<std::size_t>(timer)].start(std::max(intervalMs, 1));
}

void QtTimerService::Stop(int timer)
{
    if (timer >= 0 && timer < 3)
        m_timers[static_cast<std::size_t>(timer)].stop();
}

} // namespace kalvora
