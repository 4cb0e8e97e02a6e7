#include "events/MciSession.h"

#include "base/AsciiText.h"
#include "events/MciErrors.h"
#include "platform/SoundLink.h"
#include "platform/SoundProtocol.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kalvora {
namespace {

struct Word {
    std::string text;
    bool quoted = false;
};

// Blank-separated words; a double-quoted word may hold blanks. nullopt for an open quote.
std::optional<std::vector<Word>> Words(const std::string& command)
{
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < command.size()) {
        if (command[i] == ' ' || command[i] == '\t') {
            ++i;
            continue;
        }
        if (command[i] == '"') {
            const auto close = command.find('"', i + 1);
            if (close == std::string::npos)
                return std::nullopt;
            words.push_back({command.substr(i + 1, close - i - 1), true});
            i = close + 1;
            continue;
        }
        const std::size_t start = i;
        while (i < command.size() && command[i] != ' ' && command[i] != '\t')
            ++i;
        words.push_back({command.substr(start, i - start), false});
    }
    return words;
}

std::string Lower(const std::string& text)
{
    return AsciiLowered(text);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = AsciiUpper(c);
    return text;
}

// The device type of a file by its extension, as the system's registered types do.
std::string TypeOfFile(const std::string& path)
{
    const std::string name = Lower(path);
    auto endsWith = [&](const char* end) {
        const std::string e(end);
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    if (endsWith(".wav"))
        return "waveaudio";
    if (endsWith(".mid") || endsWith(".midi") || endsWith(".rmi"))
        return "sequencer";
    return {};
}

bool KnownType(const std::string& type)
{
    return type == "waveaudio" || type == "sequencer" || type == "cdaudio";
}

// The helper answers with the codes of the command-string interface.
static_assert(SoundCode::Driver == MciError::Driver &&
              SoundCode::NoAudioOutput == MciError::NoAudioOutput);

} // namespace

MciSession::MciSession(SoundLink& link, std::function<void(const std::string&)> report)
    : m_link(link), m_report(std::move(report))
{
}

bool MciSession::IsOpen(const std::string& alias) const
{
    return m_devices.count(Lower(alias)) != 0;
}

void MciSession::ReportOnce(std::uint32_t code)
{
    if (m_reported == code || !m_report)
        return;
    m_reported = code;
    m_report(MciErrorText(code));
}

std::uint32_t MciSession::Ask(const std::string& line, std::string* text, int timeoutMs)
{
    auto answer = m_link.Request(line, timeoutMs);
    if (!answer) {
        const std::uint32_t code = answer.error().code == kLinkCannotStart
                                       ? MciError::CannotLoadDriver
                                   : answer.error().code == kLinkTimedOut ? MciError::Timeout
                                                                          : MciError::Driver;
        // The helper's devices went with it.
        m_devices.clear();
        ReportOnce(code);
        return code;
    }
    const std::uint32_t code = ParseSoundAnswer(*answer, text);
    if (code == MciError::NoAudioOutput)
        ReportOnce(code);
    else if (code == MciError::None && m_reported != MciError::NoAudioOutput)
        m_reported = 0; // a working helper: the next failure is news again
    return code;
}

void MciSession::HelperDied()
{
    m_devices.clear();
    ReportOnce(MciError::Driver);
}

void MciSession::HelperNotice(const std::string& line)
{
    const auto failed = ParseFailNotice(line);
    if (!failed || !m_report)
        return;
    if (failed->code == MciError::NoAudioOutput)
        m_report(MciErrorText(failed->code));
    else
        TellUnplayable(failed->path);
}

void MciSession::TellUnplayable(const std::string& path)
{
    // Every time: each play of the file is news to the user who hears nothing.
    if (m_report)
        m_report("サウンドファイル「" + path + "」を再生できません。");
}

void MciSession::PlayOnce(const std::string& path)
{
    (void)Ask("ONCE " + EncodeField(path), nullptr);
}

bool MciSession::GetErrorString(std::uint32_t code, std::string& text)
{
    text = MciErrorText(code);
    return !text.empty();
}

std::uint32_t MciSession::SendString(const std::string& command, std::string* returnText)
{
    std::string out;
    std::uint32_t code = MciError::None;
    auto words = Words(command);
    if (!words) {
        code = MciError::NoClosingQuote;
    } else if (words->empty()) {
        code = MciError::MissingCommandString;
    } else {
        std::vector<std::string> rest;
        bool wait = false;
        for (std::size_t i = 1; i < words->size(); ++i) {
            const Word& w = (*words)[i];
            const std::string lower = Lower(w.text);
            if (!w.quoted && (lower == "wait" || lower == "notify"))
                wait = wait || lower == "wait";
            else
                rest.push_back(w.quoted || i == 1 ? w.text : lower);
        }
        const std::string verb = Lower((*words)[0].text);
        if (verb == "open") {
            code = Open(rest, out);
        } else if (rest.empty()) {
            code = verb == "play" || verb == "close" || verb == "stop" || verb == "status" ||
                           verb == "set" || verb == "pause" || verb == "resume" || verb == "seek" ||
                           verb == "capability" || verb == "cue"
                       ? MciError::MissingParameter
                       : MciError::UnrecognizedCommand;
        } else {
            const std::string alias = rest.front();
            rest.erase(rest.begin());
            code = OnDevice(verb, alias, rest, wait, out);
        }
    }
    if (returnText)
        *returnText = code == MciError::None ? out : std::string();
    return code;
}

std::uint32_t MciSession::Open(const std::vector<std::string>& words, std::string& out)
{
    if (words.empty())
        return MciError::MissingParameter;
    std::string element = words.front();
    std::string type, alias;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string word = Lower(words[i]);
        const bool hasValue = i + 1 < words.size();
        if (word == "type" && hasValue)
            type = Lower(words[++i]);
        else if (word == "alias" && hasValue)
            alias = words[++i];
        else if (word == "buffer" && hasValue)
            ++i;
        else if (word != "shareable")
            return MciError::UnrecognizedKeyword;
    }
    if (type.empty() && KnownType(Lower(element))) {
        type = Lower(element);
        element.clear();
    }
    if (type.empty())
        type = TypeOfFile(element);
    if (type.empty())
        return MciError::DeviceTypeRequired;
    if (!KnownType(type))
        return MciError::InvalidDeviceName;
    if (type != "cdaudio" && element.empty())
        return MciError::MissingParameter;
    if (alias.empty())
        alias = element.empty() ? type : element;
    if (IsOpen(alias))
        return MciError::DuplicateAlias;
    const std::uint32_t code =
        Ask("OPEN " + EncodeField(Lower(alias)) + " " + type + " " + EncodeField(element), nullptr);
    if (code == MciError::InvalidFile)
        TellUnplayable(element); // known at once, as for a MIDI file
    if (code != MciError::None)
        return code;
    const int id = m_nextId++;
    m_devices[Lower(alias)] = {type, type == "cdaudio" ? "msf" : "milliseconds", id};
    out = std::to_string(id);
    return MciError::None;
}

std::uint32_t MciSession::OnDevice(const std::string& verb, const std::string& alias,
                                   const std::vector<std::string>& rest, bool wait,
                                   std::string& out)
{
    const std::string key = Lower(alias);
    if (verb == "close" && key == "all") {
        std::vector<std::string> aliases;
        for (const auto& entry : m_devices)
            aliases.push_back(entry.first);
        for (const std::string& each : aliases)
            (void)OnDevice("close", each, {}, false, out);
        return MciError::None;
    }
    const std::vector<std::string> verbs = {"play",       "stop",   "pause",  "resume",
                                            "close",      "status", "set",    "seek",
                                            "capability", "cue",    "record", "save"};
    if (std::find(verbs.begin(), verbs.end(), verb) == verbs.end())
        return MciError::UnrecognizedCommand;
    auto found = m_devices.find(key);
    if (found == m_devices.end())
        return MciError::InvalidDeviceName;
    Device& device = found->second;
    const std::string target = EncodeField(key);
    if (verb == "close") {
        const std::uint32_t code = Ask("CLOSE " + target, nullptr);
        m_devices.erase(key); // closed whatever the helper said: it keeps nothing for us
        return code == MciError::Driver || code == MciError::Timeout ? code : MciError::None;
    }
    if (verb == "record" || verb == "save")
        return MciError::UnsupportedFunction;
    if (verb == "cue")
        return MciError::None;
    if (verb == "stop" || verb == "pause" || verb == "resume")
        return Ask(Upper(verb) + " " + target, nullptr);
    if (verb == "status") {
        std::string item;
        for (const std::string& word : rest)
            item += (item.empty() ? "" : " ") + word;
        return item.empty() ? MciError::MissingParameter : Status(key, device, item, out);
    }
    if (verb == "set")
        return Set(device, key, rest);
    if (verb == "capability") {
        if (rest.size() != 2 || rest[0] != "can")
            return MciError::UnrecognizedKeyword;
        const std::string& what = rest[1];
        if (what == "play")
            out = "true";
        else if (what == "eject")
            out = device.type == "cdaudio" ? "true" : "false";
        else if (what == "record" || what == "save")
            out = "false";
        else
            return MciError::UnrecognizedKeyword;
        return MciError::None;
    }
    if (verb == "seek") {
        if (rest.size() != 2 || rest[0] != "to")
            return MciError::MissingParameter;
        return Ask("SEEK " + target + " " + EncodeField(rest[1]), nullptr);
    }
    // play [from x] [to y]
    std::string from = "-", to = "-";
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if ((rest[i] == "from" || rest[i] == "to") && i + 1 < rest.size()) {
            (rest[i] == "from" ? from : to) = EncodeField(rest[i + 1]);
            ++i;
        } else {
            return MciError::UnrecognizedKeyword;
        }
    }
    const std::uint32_t code = Ask(
        "PLAY " + target + " " + EncodeField(device.timeFormat) + " " + from + " " + to, nullptr);
    if (code != MciError::None || !wait)
        return code;
    // "wait" holds the caller until the play ends, but never past the time-out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (auto now = std::chrono::steady_clock::now(); now < until;
         now = std::chrono::steady_clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        std::string mode;
        if (Ask("STATUS " + target + " mode", &mode, static_cast<int>(left.count()) + 1) !=
                MciError::None ||
            mode != "playing")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return MciError::None;
}

std::uint32_t MciSession::Status(const std::string& key, Device& device, const std::string& item,
                                 std::string& out)
{
    if (item == "time format") {
        out = device.timeFormat;
        return MciError::None;
    }
    const std::vector<std::string> items = {
        "mode",  "length",        "position",     "number of tracks",
        "ready", "media present", "current track"};
    if (std::find(items.begin(), items.end(), item) == items.end())
        return MciError::UnrecognizedKeyword;
    return Ask("STATUS " + EncodeField(key) + " " + EncodeField(item), &out);
}

std::uint32_t MciSession::Set(Device& device, const std::string& alias,
                              const std::vector<std::string>& rest)
{
    if (rest.size() >= 3 && rest[0] == "time" && rest[1] == "format") {
        std::string format = rest[2];
        for (std::size_t i = 3; i < rest.size(); ++i)
            format += " " + rest[i];
        if (format == "ms")
            format = "milliseconds";
        const bool ok = format == "milliseconds" ||
                        (device.type == "cdaudio" && (format == "tmsf" || format == "msf")) ||
                        (device.type == "sequencer" && format == "song pointer");
        if (!ok)
            return MciError::BadTimeFormat;
        device.timeFormat = format;
        return MciError::None;
    }
    if (rest.size() == 2 && rest[0] == "door")
        return rest[1] == "open" || rest[1] == "closed" ? MciError::UnsupportedFunction
                                                        : MciError::UnrecognizedKeyword;
    (void)alias;
    return MciError::UnrecognizedKeyword;
}

} // namespace kalvora
