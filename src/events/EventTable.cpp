#include "events/EventTable.h"

#include "base/AsciiText.h"
#include "base/Utf8Text.h"
#include "base/ValueText.h"
#include "storage/SettingsStore.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace kalvora {
namespace {

std::string Digits(int value, int width)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

bool Blank(const std::string& text)
{
    return TrimSpaces(text).empty();
}

constexpr const char* kDayInitials[] = {"毎", "日", "月", "火", "水", "木", "金", "土"};

} // namespace

std::string FormatEventKey(const EventKey& key)
{
    const int day = key.day >= 0 && key.day < 8 ? key.day : 0;
    return std::string(key.direct ? "直接/" : "経過/") + kEventDayWords[day] + "/" +
           Digits(std::clamp(key.hour, 0, 23), 2) + ":" + Digits(std::clamp(key.minute, 0, 59), 2);
}

EventKey ParseEventKey(const std::string& key)
{
    EventKey parsed;
    parsed.direct = key.rfind("直接", 0) == 0;
    const auto slash = key.find('/');
    const auto second = slash == std::string::npos ? slash : key.find('/', slash + 1);
    parsed.day = -1;
    if (slash != std::string::npos) {
        for (int i = 0; i < 8; ++i)
            if (key.compare(slash + 1, std::char_traits<char>::length(kDayInitials[i]),
                            kDayInitials[i]) == 0)
                parsed.day = i;
    }
    if (second != std::string::npos) {
        parsed.hour = LeadingInteger(std::string_view(key).substr(second + 1));
        const auto colon = key.find(':', second);
        if (colon != std::string::npos)
            parsed.minute = LeadingInteger(std::string_view(key).substr(colon + 1));
    }
    return parsed;
}

std::string FormatEventSound(const EventSound& sound)
{
    const std::string length = Digits(std::clamp(sound.seconds, 0, 999), 3);
    switch (sound.kind) {
    case SoundKind::Wave: return Blank(sound.path) ? "" : "Wave " + length + " " + sound.path;
    case SoundKind::Midi: return Blank(sound.path) ? "" : "MIDI " + length + " " + sound.path;
    case SoundKind::Cd: {
        const int first = std::clamp(sound.firstTrack, 1, 99);
        const int last = std::clamp(sound.lastTrack, first, 99);
        return "CD " + length + " " + Digits(first, 2) + Digits(last, 2);
    }
    case SoundKind::Beep: return "Beep " + std::to_string(std::clamp(sound.beeps, 1, 50));
    }
    return {};
}

EventSound ParseEventSound(const std::string& value)
{
    EventSound sound;
    const auto blank = value.find(' ');
    const std::string word = value.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : value.substr(blank + 1);
    if (word == "Wave" || word == "MIDI" || word == "CD") {
        sound.kind = word == "Wave"   ? SoundKind::Wave
                     : word == "MIDI" ? SoundKind::Midi
                                      : SoundKind::Cd;
        // Counted in characters, as the tick counts them: the editor shows what it plays.
        sound.seconds = LeadingInteger(SplitChars(rest, 3).first);
        const std::string_view argument = SplitChars(rest, 4).second;
        if (sound.kind == SoundKind::Cd) {
            const auto [first, last] = SplitChars(argument, 2);
            sound.firstTrack = LeadingInteger(first);
            sound.lastTrack = LeadingInteger(last);
        } else {
            sound.path = argument;
        }
    } else {
        sound.kind = SoundKind::Beep;
        // From the sixth character on, whatever the word was.
        sound.beeps = LeadingInteger(SplitChars(value, 5).second);
    }
    return sound;
}

EventTable::EventTable(SettingsStore& store, std::string personalPrefix)
    : m_store(store), m_prefix(std::move(personalPrefix))
{
}

std::vector<std::string> EventTable::Keys()
{
    std::set<std::string> keys;
    for (const char* leaf : {"TimeMSG", "TimeSound", "TimeExecute"}) {
        auto values = m_store.GetAllValues(Section(leaf));
        if (!values || !*values)
            continue; // a section that does not exist has no events
        for (const auto& [key, value] : **values)
            keys.insert(key);
    }
    return {keys.begin(), keys.end()};
}

TimeEvent EventTable::Load(const std::string& key)
{
    auto read = [&](const char* leaf) {
        auto value = m_store.GetValue(Section(leaf), key, "");
        return value ? *value : std::string();
    };
    return {read("TimeMSG"), read("TimeSound"), read("TimeExecute")};
}

void EventTable::Save(const std::string& key, const TimeEvent& event)
{
    auto put = [&](const char* leaf, const std::string& value, bool keep) {
        if (keep)
            (void)m_store.SaveValue(Section(leaf), key, value);
        else
            (void)m_store.DeleteValues(Section(leaf), key);
    };
    put("TimeMSG", event.message, !Blank(event.message));
    put("TimeSound", event.sound, !event.sound.empty());
    put("TimeExecute", event.program, !Blank(event.program));
}

void EventTable::Delete(const std::string& key)
{
    for (const char* leaf : {"TimeMSG", "TimeSound", "TimeExecute"})
        (void)m_store.DeleteValues(Section(leaf), key);
}

NumberBoxText RewriteNumberBox(const std::string& typed, int min, int max)
{
    long long value = 0;
    for (const char c : typed) {
        if (c < '0' || c > '9')
            continue;
        value = std::min<long long>(value * 10 + (c - '0'), 1000000000LL);
    }
    if (value > max)
        return {std::to_string(max), max};
    const int shown = static_cast<int>(value);
    return {std::to_string(shown), shown >= min ? std::optional<int>(shown) : std::nullopt};
}

std::vector<std::string> ChooserFilters(const std::string& filters)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (!filters.empty() && start <= filters.size()) {
        const auto bar = filters.find('|', start);
        parts.push_back(filters.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        out.push_back(parts[i] + " (" + patterns + ")");
    }
    out.emplace_back("全てのファイル(*.*) (*)");
    return out;
}

std::string MessageToStored(const std::string& shown)
{
    std::string stored;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\n' && (i == 0 || shown[i - 1] != '\r'))
            stored += '\r';
        stored += shown[i];
    }
    return stored;
}

std::string MessageFromStored(const std::string& stored)
{
    std::string shown;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (!(stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n'))
            shown += stored[i];
    return shown;
}

} // namespace kalvora
