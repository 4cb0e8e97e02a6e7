// The line protocol of kalvo-sound: fields, request lines, answers and CD positions. Fields
// come back exactly, a request written as the recorder writes it reads back the same, and a
// play range always lies on the disc.
// Input: a line, NUL, a text; the rest of the input also makes a disc and an answer code.
#include "FuzzSupport.h"

#include "platform/SoundProtocol.h"

#include <limits>

using namespace kalvora;
using namespace kalvora::fuzz;

namespace {

const char* VerbWord(SoundVerb verb)
{
    switch (verb) {
    case SoundVerb::Once: return "ONCE";
    case SoundVerb::Open: return "OPEN";
    case SoundVerb::Close: return "CLOSE";
    case SoundVerb::Play: return "PLAY";
    case SoundVerb::Stop: return "STOP";
    case SoundVerb::Pause: return "PAUSE";
    case SoundVerb::Resume: return "RESUME";
    case SoundVerb::Seek: return "SEEK";
    case SoundVerb::Query: return "STATUS";
    case SoundVerb::Other: break;
    }
    return nullptr;
}

// The fields each request carries after its alias.
std::size_t ArgsOf(SoundVerb verb, std::size_t given)
{
    switch (verb) {
    case SoundVerb::Once: return 0;
    case SoundVerb::Open: return 2;
    case SoundVerb::Play: return 3;
    case SoundVerb::Seek:
    case SoundVerb::Query: return 1;
    default: return given;
    }
}

// A request line as the recorder's session writes one.
std::string LineOf(const SoundRequest& request)
{
    std::string line = std::string(VerbWord(request.verb)) + " " + EncodeField(request.alias);
    for (std::size_t i = 0; i < request.args.size(); ++i)
        line += " " + (request.verb == SoundVerb::Open && i == 0 ? request.args[i]
                                                                 : EncodeField(request.args[i]));
    return line;
}

void CheckField(std::string_view text)
{
    const std::string field = EncodeField(text);
    KALVORA_REQUIRE(!field.empty() && (field == "-") == text.empty());
    for (const char c : field)
        KALVORA_REQUIRE(static_cast<unsigned char>(c) > 0x20 && c != 0x7F);
    KALVORA_REQUIRE(DecodeField(field) == text);
    KALVORA_REQUIRE(SplitFields(field) == std::vector<std::string>{field});
}

void CheckRequest(std::string_view line)
{
    const auto fields = SplitFields(line);
    std::string joined;
    for (const std::string& field : fields) {
        KALVORA_REQUIRE(!field.empty() && field.find(' ') == std::string::npos);
        joined += (joined.empty() ? "" : " ") + field;
    }
    KALVORA_REQUIRE(SplitFields(joined) == fields);

    const auto request = ParseSoundRequest(line);
    KALVORA_REQUIRE(request.has_value() == (fields.size() >= 2));
    if (!request)
        return;
    KALVORA_REQUIRE(request->alias == DecodeField(fields[1]));
    if (request->verb == SoundVerb::Other) {
        KALVORA_REQUIRE(request->args.size() == fields.size() - 2);
        return;
    }
    KALVORA_REQUIRE(fields[0] == VerbWord(request->verb));
    KALVORA_REQUIRE(request->args.size() == ArgsOf(request->verb, fields.size() - 2));
    if (request->verb == SoundVerb::Open)
        KALVORA_REQUIRE(request->args[0] == fields[2]); // the device type is a plain word
    // Written again the way the recorder writes it, the same request.
    KALVORA_REQUIRE(ParseSoundRequest(LineOf(*request)) == request);
}

void CheckAnswer(std::string_view line, std::string_view text, std::uint32_t code)
{
    std::string got = "untouched";
    const std::uint32_t read = ParseSoundAnswer(line, &got);
    KALVORA_REQUIRE(read != 0 || line == "OK" || line.starts_with("OK "));
    if (read == 0)
        KALVORA_REQUIRE(got == (line.size() > 3 ? line.substr(3) : std::string_view()));
    else
        KALVORA_REQUIRE(got == "untouched");
    // A code the session acts on comes from a line the link takes for the answer.
    if (read == 0)
        KALVORA_REQUIRE(ClassifyHelperLine(line) == HelperLine::Answer);
    if (read != 0 && read != SoundCode::Driver)
        KALVORA_REQUIRE(ClassifyHelperLine(line) == HelperLine::Answer && line.starts_with("ERR "));

    // Our own answers: one line, read back as written.
    if (text.find('\n') != std::string_view::npos)
        return;
    const std::string ok = FormatSoundAnswer(0, text);
    KALVORA_REQUIRE(ClassifyHelperLine(ok) == HelperLine::Answer);
    KALVORA_REQUIRE(ParseSoundAnswer(ok, &got) == 0 && got == text);
    const std::string error = FormatSoundAnswer(code, text);
    KALVORA_REQUIRE(ClassifyHelperLine(error) == HelperLine::Answer);
    const std::uint32_t back = ParseSoundAnswer(error, nullptr);
    if (code != 0 && code <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        KALVORA_REQUIRE(back == code);
}

// A notice the helper sends on its own is never taken for an answer, and ours read back.
void CheckNotice(std::string_view line, std::string_view path, std::uint32_t code)
{
    if (const auto notice = ParseFailNotice(line)) {
        KALVORA_REQUIRE(ClassifyHelperLine(line) == HelperLine::Notice);
    }
    if (code == 0 || code > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return;
    const std::string ours = FormatFailNotice(code, path);
    const auto back = ParseFailNotice(ours);
    KALVORA_REQUIRE(back && back->code == code && back->path == path);
    KALVORA_REQUIRE(ClassifyHelperLine(ours) == HelperLine::Notice);
}

void CheckCd(std::string_view from, std::string_view to, std::string_view disc)
{
    const auto start = ParseTmsf(from);
    const auto end = ParseTmsf(to);
    for (const auto& at : {start, end}) {
        if (!at)
            continue;
        for (int part : {at->track, at->minute, at->second, at->frame})
            KALVORA_REQUIRE(part >= 0 && part <= 99999);
        const std::string text = std::to_string(at->track) + ":" + std::to_string(at->minute) +
                                 ":" + std::to_string(at->second) + ":" + std::to_string(at->frame);
        const auto again = ParseTmsf(text);
        KALVORA_REQUIRE(again && again->track == at->track && again->minute == at->minute &&
                        again->second == at->second && again->frame == at->frame);
    }

    // Up to 99 tracks of up to 80 minutes, one after the other as on a disc.
    std::vector<DiscTrack> tracks;
    std::int64_t next = 150;
    for (std::size_t i = 0; i + 1 < disc.size() && tracks.size() < 99; i += 2) {
        const auto length = static_cast<std::int64_t>(
            (static_cast<unsigned char>(disc[i]) << 8 | static_cast<unsigned char>(disc[i + 1])) *
            5);
        tracks.push_back({next, length});
        next += length;
    }
    const auto range = CdPlayRange(tracks, start, end ? end : std::optional<Tmsf>());
    if (!range)
        return;
    const Tmsf first = start.value_or(Tmsf{});
    KALVORA_REQUIRE(first.track >= 1 && static_cast<std::size_t>(first.track) <= tracks.size());
    const DiscTrack& track = tracks[static_cast<std::size_t>(first.track - 1)];
    KALVORA_REQUIRE(range->begin >= track.start && range->begin <= track.start + track.length);
    KALVORA_REQUIRE(range->begin < range->end && range->end <= next);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest = Bytes(data, size);
    const std::string_view line = NextField(rest);
    const std::string_view text = NextField(rest);
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 4 && i < rest.size(); ++i)
        code = code << 8 | static_cast<unsigned char>(rest[i]);

    CheckField(line);
    CheckField(text);
    CheckRequest(line);
    CheckAnswer(line, text, code);
    CheckNotice(line, text, code);
    const auto space = line.find(' ');
    CheckCd(line.substr(0, space),
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1), rest);
    return 0;
}
