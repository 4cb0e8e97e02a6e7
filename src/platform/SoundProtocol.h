#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

// The line protocol between the recorder and kalvo-sound. Requests, one per line:
//   OPEN <alias> <waveaudio|sequencer|cdaudio> <path>   PLAY <alias> <format> <from> <to>
//   STOP|PAUSE|RESUME|CLOSE <alias>   STATUS <alias> <item>   SEEK <alias> <position>
//   ONCE <path>   (a wave played to its end, not a device)
// Answers: "OK", "OK <text>" or "ERR <code>" with a multimedia error code. A position or a
// path that is absent is "-"; a path is percent-encoded so that it stays one field.
// Notices come between answers, whenever the helper learns something: "FAIL <code> <path>"
// when an opened or ONCE file turns out to be unplayable.
std::string EncodeField(std::string_view text);

// The codes the helper answers with: those of the multimedia command-string interface.
namespace SoundCode {
inline constexpr std::uint32_t UnrecognizedCommand = 261;
inline constexpr std::uint32_t InvalidDeviceName = 263;
inline constexpr std::uint32_t CannotLoadDriver = 266; // also: no synthesiser or soundfont
inline constexpr std::uint32_t UnsupportedFunction = 274;
inline constexpr std::uint32_t FileNotFound = 275;
inline constexpr std::uint32_t DeviceNotReady = 276; // no disc, no drive
inline constexpr std::uint32_t Driver = 278;
inline constexpr std::uint32_t OutOfRange = 282;
inline constexpr std::uint32_t InvalidFile = 296;
inline constexpr std::uint32_t NoAudioOutput = 512; // no sound server or output device
} // namespace SoundCode
std::string DecodeField(std::string_view field);
std::vector<std::string> SplitFields(std::string_view line);

// A request line as the helper takes it. The alias (ONCE: the path) and the fields after it
// come decoded, but for OPEN's device type, which is a plain word. A line whose verb or number
// of fields is no request is Other: the helper refuses it once it has looked up the alias.
// Query is STATUS.
enum class SoundVerb { Once, Open, Close, Play, Stop, Pause, Resume, Seek, Query, Other };
struct SoundRequest {
    SoundVerb verb = SoundVerb::Other;
    std::string alias;
    std::vector<std::string> args;
    friend bool operator==(const SoundRequest&, const SoundRequest&) = default;
};
// nullopt for a line of fewer than two fields.
std::optional<SoundRequest> ParseSoundRequest(std::string_view line);

// "OK", "OK <text>" or, for any code but 0, "ERR <code>".
std::string FormatSoundAnswer(std::uint32_t code, std::string_view text = {});
// The code of an answer and its text (for "OK <text>"); anything that is no answer is a driver
// error, as is an error without a code.
std::uint32_t ParseSoundAnswer(std::string_view answer, std::string* text);

// "FAIL <code> <path>", and what a line of that form says; nullopt for any other line.
struct FailNotice {
    std::uint32_t code = 0;
    std::string path;
};
std::string FormatFailNotice(std::uint32_t code, std::string_view path);
std::optional<FailNotice> ParseFailNotice(std::string_view line);

// A line from the helper to the recorder: the answer to a request, the helper's goodbye, or a
// notice ("END …") that is no answer.
enum class HelperLine { Answer, Bye, Notice };
HelperLine ClassifyHelperLine(std::string_view line);

// A CD position in the track/minute/second/frame format: "3", "3:00:02:10".
struct Tmsf {
    int track = 1, minute = 0, second = 0, frame = 0;
};
std::optional<Tmsf> ParseTmsf(std::string_view text);

// One track of a disc: first sector and number of sectors (75 a second).
struct DiscTrack {
    std::int64_t start = 0;
    std::int64_t length = 0;
};

// The sectors [begin, end) a play "FROM from TO to" covers on a disc. A TO past the last track
// means the end of the disc (the classic "last track + 1" form asks for exactly that); no TO
// plays to the end. nullopt when FROM names no track of the disc or the range is empty.
struct SectorRange {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};
std::optional<SectorRange> CdPlayRange(const std::vector<DiscTrack>& tracks,
                                       const std::optional<Tmsf>& from,
                                       const std::optional<Tmsf>& to);

} // namespace kalvora
