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
