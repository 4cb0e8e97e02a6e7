#pragma once

#include "base/Error.h"

#include <optional>
#include <string>
#include <vector>

namespace kalvora {

class SettingsStore;

inline constexpr const char* kEventDayWords[] = {"毎日", "日曜", "月曜", "火曜",
                                                 "水曜", "木曜", "金曜", "土曜"};
// Stored with CR LF: the message must come back exactly.
inline constexpr const char* kDefaultEventMessage =
    "タイマーが設定された時間になりました。スケジュールを確認してください。\r\n";

// "直接/毎日/07:05": a clock time (direct) or a use time since the start, on a day word.
struct EventKey {
    bool direct = true;
    int day = 0; // index into kEventDayWords; -1 when the key names no known day
    int hour = 0;
    int minute = 0;
};
std::string FormatEventKey(const EventKey& key);
EventKey ParseEventKey(const std::string& key);

enum class SoundKind { Wave, Midi, Cd, Beep };

// One "TimeSound" value: "Wave 005 path", "MIDI 000 path", "CD 010 0312", "Beep 8".
struct EventSound {
    SoundKind kind = SoundKind::Wave;
    int seconds = 0; // 0: the playback is not stopped
    std::string path;
    int firstTrack = 1;
    int lastTrack = 1;
    int beeps = 8;
};
// Empty for a file kind without a path: such an event stores no sound. Tracks are clamped to
// 1..99 with the last not before the first, so a stored range always plays.
std::string FormatEventSound(const EventSound& sound);
EventSound ParseEventSound(const std::string& value);

struct TimeEvent {
    std::string message; // CR LF line breaks, as stored
    std::string sound;
    std::string program;
};

// The user's event table in "TimeMSG", "TimeSound" and "TimeExecute" of the personal prefix.
class EventTable {
public:
    EventTable(SettingsStore& store, std::string personalPrefix);

    // Every key of the three sections once, sorted.
    std::vector<std::string> Keys();
    TimeEvent Load(const std::string& key);
    // Stores what is not blank and deletes the rest; errors are ignored, as the editor does.
    void Save(const std::string& key, const TimeEvent& event);
    void Delete(const std::string& key);

private:
    std::string Section(const char* leaf) const { return m_prefix + leaf; }

    SettingsStore& m_store;
    std::string m_prefix;
};

// A number box after a key: the typed digits rewritten as their value, the maximum when above
// it; `scroll` is the value for the box's scroll bar when it lies within the bar's range.
struct NumberBoxText {
    std::string text;
    std::optional<int> scroll;
};
NumberBoxText RewriteNumberBox(const std::string& typed, int min, int max);

// The open-file chooser's filters ("Wave Files(*.wav)|*.wav|…") in the form of a Qt file
// dialog ("Wave Files(*.wav) (*.wav)"), ending with every file: "全てのファイル(*.*)" must match
// names without a dot too, as it did.
std::vector<std::string> ChooserFilters(const std::string& filters);

// The editor's text boxes hold LF; the store holds CR LF.
std::string MessageToStored(const std::string& shown);
std::string MessageFromStored(const std::string& stored);

} // namespace kalvora
