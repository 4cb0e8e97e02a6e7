#pragma once

#include "events/MciCommand.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kalvora {

class SoundLink;

// A multimedia command session of our own: parses the command strings (words compared without
// regard to case), keeps the map from alias to device, and has the devices of the sound
// helper carry them out. No call waits longer than a second: "wait" waits for the device with
// a time-out, and a helper that does not answer in time is a device error.
class MciSession final : public MciStrings {
public:
    // `report` receives a failure the user should see once: the helper could not start or
    // died, or there is no audio output.
    MciSession(SoundLink& link, std::function<void(const std::string&)> report);

    std::uint32_t SendString(const std::string& command, std::string* returnText) override;
    bool GetErrorString(std::uint32_t code, std::string& text) override;

    // A wave file played to its end, with no device and nothing to stop.
    void PlayOnce(const std::string& path);

    // The helper ended on its own: its devices are gone, and the user hears of it once.
    void HelperDied();
    // A notice line of the helper: a file that cannot be played is told to the user.
    void HelperNotice(const std::string& line);

    // Whether an alias is open (aliases compare without regard to case).
    bool IsOpen(const std::string& alias) const;

    static constexpr int kAnswerMs = 900;
    static constexpr int kWaitMs = 900;

private:
    struct Device {
        std::string type;
        std::string timeFormat;
        int id = 0;
    };
    std::uint32_t Open(const std::vector<std::string>& words, std::string& out);
    std::uint32_t OnDevice(const std::string& verb, const std::string& alias,
                           const std::vector<std::string>& rest, bool wait, std::string& out);
    std::uint32_t Status(const std::string& key, Device& device, const std::string& item,
                         std::string& out);
    std::uint32_t Set(Device& device, const std::string& alias,
                      const std::vector<std::string>& rest);
    // One request to the helper; a failed link is reported once and closes every alias.
    std::uint32_t Ask(const std::string& line, std::string* text, int timeoutMs = kAnswerMs);
    void ReportOnce(std::uint32_t code);
    void TellUnplayable(const std::string& path);

    SoundLink& m_link;
    std::function<void(const std::string&)> m_report;
    std::map<std::string, Device> m_devices; // by alias in lower case
    int m_nextId = 1;
    std::uint32_t m_reported = 0;
};

} // namespace kalvora
