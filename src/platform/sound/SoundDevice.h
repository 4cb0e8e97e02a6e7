#pragma once

#include <cstdint>
#include <string>

namespace kalvora {

// One device of the helper. Codes are SoundCode values, 0 for success.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    virtual std::uint32_t Open(const std::string& path) = 0;
    // Positions in `format` ("milliseconds", "song pointer", "tmsf", "msf"); empty when absent.
    virtual std::uint32_t Play(const std::string& format, const std::string& from,
                               const std::string& to) = 0;
    virtual std::uint32_t Stop() = 0;
    virtual std::uint32_t Pause() = 0;
    virtual std::uint32_t Resume() = 0;
    virtual std::uint32_t Seek(const std::string& position) = 0;
    // "mode" gives "playing", "paused" or "stopped"; an error of the device is its code.
    virtual std::uint32_t Status(const std::string& item, std::string& text) = 0;
    // Whether sound is still coming: the helper stays while any device plays.
    virtual bool Playing() const = 0;
};

} // namespace kalvora
