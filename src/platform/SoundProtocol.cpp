#include "platform/SoundProtocol.h"

#include "base/ValueText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kalvora {

std::string EncodeField(std::string_view text)
{
    if (text.empty())
        return "-";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || c == '%' || byte == 0x7F || (out.empty() && c == '-')) {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

std::string DecodeField(std::string_view field)
{
    if (field == "-")
        return {};
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '%' && i + 2 < field.size()) {
            const std::string hex(field.substr(i + 1, 2));
            out += static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
            i += 2;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::string> SplitFields(std::string_view line)
{
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            fields.emplace_back(line.substr(start, i - start));
    }
    return fields;
}

std::optional<SoundRequest> ParseSoundRequest(std::string_view line)
{
    const std::vector<std::string> f = SplitFields(line);
    if (f.size() < 2)
        return std::nullopt;
    SoundRequest request;
    request.alias = DecodeField(f[1]);
    const std::string& verb = f[0];
    const std::size_t n = f.size();
    if (verb == "ONCE" && n == 2) {
        request.verb = SoundVerb::Once;
    } else if (verb == "OPEN" && n == 4) {
        request.verb = SoundVerb::Open;
        request.args = {f[2], DecodeField(f[3])};
        return request;
    } else if (verb == "CLOSE") {
        request.verb = SoundVerb::Close;
    } else if (verb == "PLAY" && n == 5) {
        request.verb = SoundVerb::Play;
    } else if (verb == "STOP") {
        request.verb = SoundVerb::Stop;
    } else if (verb == "PAUSE") {
        request.verb = SoundVerb::Pause;
    } else if (verb == "RESUME") {
        request.verb = SoundVerb::Resume;
    } else if (verb == "SEEK" && n == 3) {
        request.verb = SoundVerb::Seek;
    } else if (verb == "STATUS" && n == 3) {
        request.verb = SoundVerb::Query;
    }
    for (std::size_t i = 2; i < n; ++i)
        request.args.push_back(DecodeField(f[i]));
    return request;
}

std::string FormatSoundAnswer(std::uint32_t code, std::string_view text)
{
    if (code != 0)
        return "ERR " + std::to_string(code);
    return text.empty() ? "OK" : "OK " + std::string(text);
}

std::uint32_t ParseSoundAnswer(std::string_view answer, std::string* text)
{
    if (answer == "OK" || answer.starts_with("OK ")) {
        if (text)
            *text = answer.size() > 3 ? std::string(answer.substr(3)) : std::string();
        return 0;
    }
    if (answer.starts_with("ERR ")) {
        const auto code = LeadingInteger(answer.substr(4));
        return code > 0 ? static_cast<std::uint32_t>(code) : SoundCode::Driver;
    }
    return SoundCode::Driver;
}

std::string FormatFailNotice(std::uint32_t code, std::string_view path)
{
    return "FAIL " + std::to_string(code) + " " + EncodeField(path);
}

std::optional<FailNotice> ParseFailNotice(std::string_view line)
{
    const std::vector<std::string> f = SplitFields(line);
    if (f.size() != 3 || f[0] != "FAIL")
        return std::nullopt;
    const auto code = LeadingInteger(f[1]);
    if (code <= 0)
        return std::nullopt;
    return FailNotice{static_cast<std::uint32_t>(code), DecodeField(f[2])};
}

HelperLine ClassifyHelperLine(std::string_view line)
{
    if (line == "BYE")
        return HelperLine::Bye;
    if (line.starts_with("OK") || line.starts_with("ERR"))
        return HelperLine::Answer;
    return HelperLine::Notice;
}

std::optional<Tmsf> ParseTmsf(std::string_view text)
{
    Tmsf value;
    int* parts[] = {&value.track, &value.minute, &value.second, &value.frame};
    std::size_t part = 0;
    bool digits = false;
    *parts[0] = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (*parts[part] > 9999)
                return std::nullopt;
            *parts[part] = *parts[part] * 10 + (c - '0');
            digits = true;
        } else if (c == ':' && digits && part < 3) {
            ++part;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    return value;
}

std::optional<SectorRange> CdPlayRange(const std::vector<DiscTrack>& tracks,
                                       const std::optional<Tmsf>& from,
                                       const std::optional<Tmsf>& to)
{
    if (tracks.empty())
        return std::nullopt;
    const auto last = static_cast<int>(tracks.size());
    auto sector = [&](const Tmsf& at) {
        const DiscTrack& track = tracks[static_cast<std::size_t>(at.track - 1)];
        const std::int64_t offset =
            (static_cast<std::int64_t>(at.minute) * 60 + at.second) * 75 + at.frame;
        return track.start + std::min(offset, track.length);
    };
    const DiscTrack& lastTrack = tracks.back();
    const std::int64_t discEnd = lastTrack.start + lastTrack.length;
    const Tmsf start = from.value_or(Tmsf{});
    if (start.track < 1 || start.track > last)
        return std::nullopt;
    SectorRange range{sector(start), discEnd};
    if (to && to->track >= 1 && to->track <= last)
        range.end = sector(*to);
    else if (to && to->track < 1)
        return std::nullopt;
    if (range.end <= range.begin)
        return std::nullopt;
    return range;
}

} // namespace kalvora
