#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvora {

// What the recorder's multimedia commands go through: the command-string call and the error
// text call of the Windows interface.
class MciStrings {
public:
    virtual ~MciStrings() = default;
    // The error code (0 = success); the returned text goes to `returnText` when given.
    virtual std::uint32_t SendString(const std::string& command, std::string* returnText) = 0;
    // Whether the code has a text.
    virtual bool GetErrorString(std::uint32_t code, std::string& text) = 0;
};

// The command layer of the stop timers and the tick: device "WAVE", "MIDI", "CD", "CALL" or
// "ERROR", a command word, its argument, and the wait flag (-1 appends " WAIT"). Words are
// compared without regard to case; a word not in the tables sends nothing and gives 0. The
// returned text is in upper case.
std::int16_t MciCommand(MciStrings& mci, std::string_view device, std::string_view command,
                        const std::string& argument, std::string& returnText, int wait);

} // namespace kalvora
