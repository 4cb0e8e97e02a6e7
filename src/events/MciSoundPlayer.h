#pragma once

#include "platform/SoundPlayer.h"

#include <array>
#include <functional>
#include <string>

namespace kalvora {

class MciStrings;
class TimerService;

// The sound side of the tick over the command layer, with the three stop timers timWave,
// timMIDI and timCD (numbers 0, 1, 2 of the timer service).
class MciSoundPlayer final : public SoundPlayer {
public:
    MciSoundPlayer(MciStrings& mci, TimerService& timers,
                   std::function<void(const std::string&)> playOnce, std::function<void(int)> beep);

    void Send(const std::string& device, const std::string& command,
              const std::string& argument = {}) override;
    void PlayOnce(const std::string& path) override;
    void Beep(int count) override;
    void StartStopTimer(const std::string& device, const std::string& tag, int intervalMs) override;
    void StopStopTimer(const std::string& device) override;

    // One elapse of a stop timer.
    void Elapse(int timer);
    bool TimerEnabled(int timer) const { return m_timers.at(static_cast<std::size_t>(timer)).on; }

    static constexpr int kWave = 0, kMidi = 1, kCd = 2;

private:
    struct Stop {
        bool on = false;
        std::string tag;
    };
    void Disable(int timer);

    MciStrings& m_mci;
    TimerService& m_service;
    std::function<void(const std::string&)> m_playOnce;
    std::function<void(int)> m_beep;
    std::array<Stop, 3> m_timers;
};

} // namespace kalvora
