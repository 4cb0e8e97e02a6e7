#pragma once

#include "base/ClockMark.h"

#include <cstdint>
#include <string>

namespace kalvora {

class Launcher;
class Locations;
class SettingsStore;
class SoundPlayer;
class Ui;

// The time events of the logged-on user: a message, a sound and a program for a time of day
// ("直接/毎日/07:30", "直接/月曜/…") or a time since the start ("経過/…").
class TimeEvents {
public:
    TimeEvents(SettingsStore& store, const Locations& locations, Ui& ui, SoundPlayer& sound,
               Launcher& launcher);

    // The events of the minute that has just begun: `saved` holds the clock's hour and minute,
    // `elapsed` the seconds since the start.
    void Fire(const ClockMark& now, const ClockMark& saved, std::int32_t elapsed);

private:
    void FireKey(const std::string& key);

    SettingsStore& m_store;
    const Locations& m_locations;
    Ui& m_ui;
    SoundPlayer& m_sound;
    Launcher& m_launcher;
};

// Plays an event's sound value: "Wave 10 path", "MIDI 0 path", "CD 30 0305" or a beep count.
void PlayEventSound(SoundPlayer& player, const std::string& value);

} // namespace kalvora
