#include "events/TimeEvents.h"

#include "base/Calendar.h"
#include "base/Utf8Text.h"
#include "base/ValueText.h"
#include "platform/Launcher.h"
#include "platform/SoundPlayer.h"
#include "runtime/Ui.h"
#include "storage/Locations.h"
#include "storage/SettingsStore.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace kalvora {
namespace {

std::string TwoDigits(std::int64_t value)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
    return buffer;
}

constexpr const char* kWeekdayWords[] = {"日曜", "月曜", "火曜", "水曜", "木曜", "金曜", "土曜"};

} // namespace

TimeEvents::TimeEvents(SettingsStore& store, const Locations& locations, Ui& ui, SoundPlayer& sound,
                       Launcher& launcher)
    : m_store(store), m_locations(locations), m_ui(ui), m_sound(sound), m_launcher(launcher)
{
}

void TimeEvents::Fire(const ClockMark& now, const ClockMark& saved, std::int32_t elapsed)
{
    const int weekday = Weekday(now.Year, now.Month, now.Day);
    const std::string today = weekday >= 0 ? kWeekdayWords[weekday] : "";
    struct Mode {
        const char* word;
        std::int64_t hour, minute;
    } modes[] = {
        {"直接/", saved.Hour, saved.Minute},
        {"経過/", elapsed / 3600, (elapsed / 60) % 60},
    };
    for (const Mode& mode : modes) {
        for (const std::string& day : {std::string("毎日"), today}) {
            if (day.empty())
                continue;
            FireKey(std::string(mode.word) + day + "/" + TwoDigits(mode.hour) + ":" +
                    TwoDigits(mode.minute));
        }
    }
}

void TimeEvents::FireKey(const std::string& key)
{
    SettingsStore& store = m_store;
    auto lookup = [&](const char* leaf) {
        auto value = store.GetValue(m_locations.SectionPath(leaf, MeasureKind::Personal), key, "");
        return value ? *value : std::string();
    };
    if (const std::string text = lookup("TimeMSG"); !text.empty())
        m_ui.ShowMessage(text);
    if (const std::string sound = lookup("TimeSound"); !sound.empty())
        PlayEventSound(m_sound, sound);
    if (const std::string program = lookup("TimeExecute"); !program.empty())
        (void)m_launcher.Open(program); // a missing program gets no message here
}

void PlayEventSound(SoundPlayer& player, const std::string& value)
{
    const auto blank = value.find(' ');
    const std::string word = value.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : value.substr(blank + 1);
    if (word != "Wave" && word != "MIDI" && word != "CD") {
        player.Beep(LeadingInteger(rest));
        return;
    }
    const std::int64_t seconds = LeadingInteger(SplitChars(rest, 3).first);
    const std::string argument(SplitChars(rest, 4).second);
    const int intervalMs = static_cast<int>(
        std::clamp<std::int64_t>(seconds * 1000, 0, std::numeric_limits<int>::max()));
    if (word == "Wave") {
        player.StopStopTimer("wave");
        if (seconds != 0) {
            player.Send("wave", "close");
            player.Send("wave", "open", argument);
            player.Send("wave", "play");
            player.StartStopTimer("wave", "Stop", intervalMs);
        } else {
            player.PlayOnce(argument);
        }
    } else if (word == "MIDI") {
        player.StopStopTimer("midi");
        player.Send("midi", "close");
        player.Send("midi", "open", argument);
        player.Send("midi", "play");
        if (seconds != 0)
            player.StartStopTimer("midi", "Stop", intervalMs);
        else
            player.StartStopTimer("midi", "WaitStopping", 1000);
    } else {
        const auto [first, last] = SplitChars(argument, 2);
        player.Send("CD", "open");
        player.Send("CD", "play",
                    "From " + std::string(first) + " TO " +
                        std::to_string(std::int64_t{LeadingInteger(last)} + 1));
        player.Send("CD", "close");
        player.StopStopTimer("CD");
        if (seconds > 0)
            player.StartStopTimer("CD", "Stop", intervalMs);
    }
}

} // namespace kalvora
