#include "events/MciCommand.h"

#include "base/AsciiText.h"
#include "base/ValueText.h"

#include <map>
#include <optional>

namespace kalvora {
namespace {

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

// The command string of a device and command word; nullopt when the tables have none.
// `second` receives the follow-up string of the two-step opens.
std::optional<std::string> CommandString(const std::string& device, const std::string& command,
                                         const std::string& arg, const std::string& wait,
                                         std::optional<std::string>& second)
{
    const std::string quote = "\"";
    if (device == "WAVE") {
        const std::map<std::string, std::string> table = {
            {"OPEN", "OPEN " + quote + arg + quote + " TYPE WAVEAUDIO ALIAS WAVE BUFFER 9"},
            {"CLOSE", "CLOSE WAVE "},
            {"PLAY", "Play WAVE FROM 1 " + arg},
            {"RECORD", "RECORD WAVE " + arg},
            {"SAVE", "SAVE WAVE " + arg},
            {"READY", "CUE WAVE " + arg},
            {"PAUSE", "Pause WAVE"},
            {"RESUME", "Resume WAVE"},
            {"SET", "SET WAVE " + arg},
            {"STATUS", "STATUS WAVE " + arg},
        };
        if (auto it = table.find(command); it != table.end())
            return it->second + wait;
        return std::nullopt;
    }
    if (device == "MIDI") {
        const std::map<std::string, std::string> table = {
            {"OPEN", "OPEN " + quote + arg + quote + " type sequencer alias MIDI"},
            {"PLAY", "PLAY MIDI FROM 0"},
            {"CLOSE", "CLOSE MIDI"},
            {"PAUSE", "Pause MIDI"},
            {"RESUME", "Play MIDI"},
            {"STATUS", "STATUS MIDI " + arg},
        };
        if (command == "OPEN")
            second = "SET MIDI TIME FORMAT SONG POINTER" + wait;
        if (auto it = table.find(command); it != table.end())
            return it->second + wait;
        return std::nullopt;
    }
    if (device == "CD") {
        const std::map<std::string, std::string> table = {
            {"OPEN", "OPEN CDAUDIO"},
            {"CLOSE", "CLOSE CDAUDIO" + arg},
            {"PLAY", "Play CDAUDIO " + arg},
            {"STOP", "Stop CDAUDIO " + arg},
            {"PAUSE", "Pause CDAUDIO" + arg},
            {"RESUME", "Resume CDAUDIO" + arg},
            {"SEEK", "SEEK CDAUDIO TO " + arg},
            {"DOOR OPEN", "SET CDAUDIO DoOR OPEN" + arg},
            {"DOOR CLOSE", "SET CDAUDIO DoOR CLOSED" + arg},
            {"CAN", "CAPABILITY CDAUDIO CAN " + arg},
            {"STATUS", "STATUS CDAUDIO " + arg},
        };
        if (command == "OPEN")
            second = "SET CDAUDIO TIME ForMAT TMSF" + arg + wait;
        if (auto it = table.find(command); it != table.end())
            return it->second + wait;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::int16_t MciCommand(MciStrings& mci, std::string_view device, std::string_view command,
                        const std::string& argument, std::string& returnText, int wait)
{
    const std::string deviceWord = Upper(device);
    std::string buffer;
    std::uint32_t result = 0;
    if (deviceWord == "CALL") {
        result = mci.SendString(std::string(command), &buffer);
    } else if (deviceWord == "ERROR") {
        const auto code = static_cast<std::uint32_t>(LeadingInteger(command));
        result = mci.GetErrorString(code, buffer) ? 1 : 0;
    } else {
        std::optional<std::string> second;
        const auto text =
            CommandString(deviceWord, Upper(command), argument, wait == -1 ? " WAIT" : "", second);
        if (!text)
            return 0;
        result = mci.SendString(*text, &buffer);
        if (second)
            (void)mci.SendString(*second, nullptr);
    }
    // The buffer of the design holds 250 characters.
    if (buffer.size() > 249)
        buffer.resize(249);
    returnText = Upper(buffer.substr(0, buffer.find('\0')));
    return static_cast<std::int16_t>(result);
}

} // namespace kalvora
