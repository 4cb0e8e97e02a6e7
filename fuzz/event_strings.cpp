// The time-event strings of the settings store: keys such as "経過/月曜/01:30" and sound
// values such as "CD 010 1212". The editor shows the sound the tick plays, what the editor
// stores reads back as it was, and whatever a value holds, every line that reaches the sound
// helper is one of its requests.
// Input: a key or a value; also device, NUL, command, NUL, argument, NUL, command strings.
#include "FuzzSupport.h"

#include "base/AsciiText.h"
#include "base/Utf8Text.h"
#include "base/ValueText.h"
#include "events/EventTable.h"
#include "events/MciCommand.h"
#include "events/MciSession.h"
#include "events/MciSoundPlayer.h"
#include "events/TimeEvents.h"
#include "platform/SoundLink.h"
#include "platform/SoundProtocol.h"
#include "platform/TimerService.h"

#include <algorithm>
#include <vector>

using namespace kalvora;
using namespace kalvora::fuzz;

namespace {

// What the tick asks of the sound side, one call a line.
struct Call {
    std::string what, device, argument;
    std::int64_t number = 0;
};
class RecordingPlayer final : public SoundPlayer {
public:
    std::vector<Call> calls;
    void Send(const std::string& device, const std::string& command,
              const std::string& argument) override
    {
        calls.push_back({command, device, argument});
    }
    void PlayOnce(const std::string& path) override { calls.push_back({"once", "", path}); }
    void Beep(int count) override { calls.push_back({"beep", "", "", count}); }
    void StartStopTimer(const std::string& device, const std::string& tag, int ms) override
    {
        calls.push_back({"timer", device, tag, ms});
    }
    void StopStopTimer(const std::string& device) override { calls.push_back({"off", device, ""}); }

    const Call* Find(std::string_view what, std::string_view device) const
    {
        for (const Call& call : calls)
            if (call.what == what && call.device == device)
                return &call;
        return nullptr;
    }
};

// The helper's side: every line must be a request it knows.
class CheckingLink final : public SoundLink {
public:
    std::vector<SoundRequest> requests;
    Result<std::string> Request(const std::string& line, int) override
    {
        KALVORA_REQUIRE(line.find_first_of("\r\n") == std::string::npos);
        const auto request = ParseSoundRequest(line);
        KALVORA_REQUIRE(request && request->verb != SoundVerb::Other);
        requests.push_back(*request);
        return std::string(request->verb == SoundVerb::Query ? "OK stopped" : "OK");
    }
    bool Has(const SoundRequest& wanted) const
    {
        return std::find(requests.begin(), requests.end(), wanted) != requests.end();
    }
};

class NoTimers final : public TimerService {
public:
    void Start(int, int) override {}
    void Stop(int) override {}
};

struct SoundChain {
    CheckingLink link;
    MciSession session{link, {}};
    NoTimers timers;
    MciSoundPlayer player{session, timers,
                          [this](const std::string& path) { session.PlayOnce(path); }, [](int) {}};
};

bool SameSound(const EventSound& a, const EventSound& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case SoundKind::Wave:
    case SoundKind::Midi: return a.seconds == b.seconds && a.path == b.path;
    case SoundKind::Cd:
        return a.seconds == b.seconds && a.firstTrack == b.firstTrack && a.lastTrack == b.lastTrack;
    case SoundKind::Beep: return a.beeps == b.beeps;
    }
    return false;
}

// What the editor stores of a sound: its fields within their ranges.
EventSound Stored(EventSound sound)
{
    sound.seconds = std::clamp(sound.seconds, 0, 999);
    sound.firstTrack = std::clamp(sound.firstTrack, 1, 99);
    sound.lastTrack = std::clamp(sound.lastTrack, sound.firstTrack, 99);
    sound.beeps = std::clamp(sound.beeps, 1, 50);
    return sound;
}

void CheckStored(const EventSound& sound)
{
    const std::string value = FormatEventSound(sound);
    if (value.empty()) {
        KALVORA_REQUIRE(sound.kind == SoundKind::Wave || sound.kind == SoundKind::Midi);
        KALVORA_REQUIRE(TrimSpaces(sound.path).empty());
        return;
    }
    KALVORA_REQUIRE(SameSound(ParseEventSound(value), Stored(sound)));
}

void CheckKey(std::string_view input)
{
    const EventKey parsed = ParseEventKey(std::string(input));
    KALVORA_REQUIRE(parsed.day >= -1 && parsed.day < 8);
    const std::string key = FormatEventKey(parsed);
    KALVORA_REQUIRE(SplitChars(key, 11).second.empty() && !SplitChars(key, 10).second.empty());
    const EventKey again = ParseEventKey(key);
    KALVORA_REQUIRE(again.direct == parsed.direct && again.day == std::max(parsed.day, 0) &&
                    again.hour == std::clamp(parsed.hour, 0, 23) &&
                    again.minute == std::clamp(parsed.minute, 0, 59));
    KALVORA_REQUIRE(FormatEventKey(again) == key);
}

void CheckValue(std::string_view input)
{
    const std::string value(input);
    const EventSound shown = ParseEventSound(value);
    CheckStored(shown);

    RecordingPlayer tick;
    PlayEventSound(tick, value);
    SoundChain chain;
    PlayEventSound(chain.player, value);
    for (int timer : {MciSoundPlayer::kWave, MciSoundPlayer::kMidi, MciSoundPlayer::kCd})
        chain.player.Elapse(timer);

    // The editor shows what the tick plays.
    const std::string word = value.substr(0, value.find(' '));
    if (word == "Wave") {
        KALVORA_REQUIRE(shown.kind == SoundKind::Wave);
        const Call* open = tick.Find("open", "wave");
        const Call* once = tick.Find("once", "");
        KALVORA_REQUIRE((open != nullptr) == (shown.seconds != 0));
        KALVORA_REQUIRE((once != nullptr) == (shown.seconds == 0));
        KALVORA_REQUIRE((open ? open : once)->argument == shown.path);
    } else if (word == "MIDI") {
        KALVORA_REQUIRE(shown.kind == SoundKind::Midi);
        const Call* open = tick.Find("open", "midi");
        KALVORA_REQUIRE(open && open->argument == shown.path);
        const Call* timer = tick.Find("timer", "midi");
        KALVORA_REQUIRE(timer && (timer->argument == "Stop") == (shown.seconds != 0));
    } else if (word == "CD") {
        KALVORA_REQUIRE(shown.kind == SoundKind::Cd);
        const Call* play = tick.Find("play", "CD");
        KALVORA_REQUIRE(play && play->argument.starts_with("From "));
        const auto to = play->argument.rfind(" TO ");
        KALVORA_REQUIRE(to != std::string::npos);
        KALVORA_REQUIRE(LeadingInteger(std::string_view(play->argument).substr(5, to - 5)) ==
                        shown.firstTrack);
        KALVORA_REQUIRE(play->argument.substr(to + 4) ==
                        std::to_string(std::int64_t{shown.lastTrack} + 1));
        KALVORA_REQUIRE((tick.Find("timer", "CD") != nullptr) == (shown.seconds > 0));
    } else {
        KALVORA_REQUIRE(shown.kind == SoundKind::Beep);
        const Call* beep = tick.Find("beep", "");
        KALVORA_REQUIRE(beep && tick.calls.size() == 1);
        if (word == "Beep")
            KALVORA_REQUIRE(beep->number == shown.beeps);
    }

    // The helper is asked for what the tick meant.
    for (const char* device : {"wave", "midi"}) {
        const Call* open = tick.Find("open", device);
        if (!open || open->argument.empty() || open->argument.find('"') != std::string::npos)
            continue;
        const std::string type = device == std::string("wave") ? "waveaudio" : "sequencer";
        KALVORA_REQUIRE(chain.link.Has({SoundVerb::Open, device, {type, open->argument}}));
    }
    if (const Call* once = tick.Find("once", ""))
        KALVORA_REQUIRE(chain.link.Has({SoundVerb::Once, once->argument, {}}));
    for (const SoundRequest& request : chain.link.requests) {
        if (request.verb == SoundVerb::Once)
            continue;
        KALVORA_REQUIRE(request.alias == "wave" || request.alias == "midi" ||
                        request.alias == "cdaudio");
        if (request.verb == SoundVerb::Play && request.alias == "cdaudio") {
            const Call* play = tick.Find("play", "CD");
            KALVORA_REQUIRE(play && request.args[0] == "tmsf");
            KALVORA_REQUIRE(play->argument.ends_with(" TO " + request.args[2]));
        }
    }
}

// A sound made in the editor from the input's bytes.
void CheckMade(std::string_view input)
{
    auto byte = [&](std::size_t i) {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : 0;
    };
    EventSound sound;
    sound.kind = static_cast<SoundKind>(byte(0) % 4);
    sound.seconds = static_cast<std::int8_t>(byte(1)) * 8;
    sound.firstTrack = static_cast<std::int8_t>(byte(2));
    sound.lastTrack = static_cast<std::int8_t>(byte(3));
    sound.beeps = static_cast<std::int8_t>(byte(4));
    sound.path = std::string(input.substr(std::min<std::size_t>(input.size(), 5)));
    CheckStored(sound);

    EventKey key;
    key.direct = (byte(0) & 0x80) != 0;
    key.day = byte(1) % 10 - 1;
    key.hour = static_cast<std::int8_t>(byte(2));
    key.minute = static_cast<std::int8_t>(byte(3));
    const EventKey back = ParseEventKey(FormatEventKey(key));
    KALVORA_REQUIRE(
        back.direct == key.direct && back.day == (key.day >= 0 && key.day < 8 ? key.day : 0) &&
        back.hour == std::clamp(key.hour, 0, 23) && back.minute == std::clamp(key.minute, 0, 59));
}

// The command layer and the command strings of the session, as the tick and a "CALL" give them.
void CheckCommands(std::string_view input)
{
    std::string_view rest = input;
    const std::string device(NextField(rest));
    const std::string command(NextField(rest));
    const std::string argument(NextField(rest));
    CheckingLink link;
    MciSession session(link, {});
    std::string text;
    (void)MciCommand(session, device, command, argument, text, argument.size() % 2 ? -1 : 0);
    KALVORA_REQUIRE(text.size() <= 249 && std::none_of(text.begin(), text.end(), [](char c) {
                        return c >= 'a' && c <= 'z';
                    }));

    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::string out = "untouched";
        const std::uint32_t code = session.SendString(line, &out);
        if (code != 0)
            KALVORA_REQUIRE(out.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = Bytes(data, size);
    CheckKey(input);
    CheckValue(input);
    CheckMade(input);
    CheckCommands(input);
    return 0;
}
