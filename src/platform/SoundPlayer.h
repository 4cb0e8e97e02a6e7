#pragma once

#include <string>

namespace kalvora {

// What the measurement tick asks of the sound side. Devices are "wave", "midi" and "CD";
// commands are the multimedia command words ("open", "play", "close").
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void Send(const std::string& device, const std::string& command,
                      const std::string& argument = {}) = 0;
    // Plays a wave file once, asynchronously, with no default sound when it is missing.
    virtual void PlayOnce(const std::string& path) = 0;
    // Sounds the bell `count` times, half a second apart, without holding up the program.
    virtual void Beep(int count) = 0;
    // The stop timers of the three devices: tag "Stop" or "WaitStopping", interval in ms.
    virtual void StartStopTimer(const std::string& device, const std::string& tag,
                                int intervalMs) = 0;
    virtual void StopStopTimer(const std::string& device) = 0;
};

} // namespace kalvora
