#pragma once

#include "platform/TimerService.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>

namespace kalvora {

// Three window timers of the main form, numbered 0 to 2.
class QtTimerService final : public QObject, public TimerService {
    Q_OBJECT
public:
    explicit QtTimerService(std::function<void(int)> elapsed, QObject* parent = nullptr);
    void Start(int timer, int intervalMs) override;
    void Stop(int timer) override;

private:
    std::array<QTimer, 3> m_timers;
};

} // namespace kalvora
