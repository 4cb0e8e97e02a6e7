#include "base/DurationFormat.h"

#include "base/AsciiText.h"
#include "base/Cp932.h"
#include "base/ProgramVersion.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace kalvora {
namespace {

constexpr std::int64_t kYear = 31536000;
constexpr std::int64_t kMonth = 2678400;
constexpr std::int64_t kDay = 86400;

// The template is processed by characters, not bytes.
std::vector<std::string> SplitCharacters(std::string_view text)
{
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (c >= 0xF0)
            length = 4;
        else if (c >= 0xE0)
            length = 3;
        else if (c >= 0xC0)
            length = 2;
        length = std::min(length, text.size() - i);
        chars.emplace_back(text.substr(i, length));
        i += length;
    }
    return chars;
}

bool IsUpper(const std::string& ch)
{
    return ch.size() == 1 && ch[0] >= 'A' && ch[0] <= 'Z';
}

std::string Padded(std::int64_t value, int width)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::optional<std::string> TotalToken(const std::string& word, std::int64_t s)
{
    const std::string w = AsciiLowered(word);
    if (w == "sec")
        return std::to_string(s);
    if (w == "min")
        return std::to_string(s / 60);
    if (w == "hou")
        return std::to_string(s / 3600);
    if (w == "day" || w == "mon" || w == "yea")
        return std::to_string(s / kDay);
    if (word == "\\\\\\")
        return std::string("\\");
    return std::nullopt;
}

std::optional<std::string> PartToken(const std::vector<std::string>& letters, std::int64_t s)
{
    std::string word;
    for (const auto& l : letters)
        word += l;
    if (word == "###")
        return std::string("#");
    if (letters.size() != 3)
        return std::nullopt;
    const std::string w = AsciiLowered(word);
    const int width = IsUpper(letters[0]) ? 2 : 0;
    if (w == "sec")
        return Padded(s % 60, width);
    if (w == "min")
        return Padded((s % 3600) / 60, width);
    if (w == "hou")
        return Padded((s % kDay) / 3600, width);
    if (w == "mon")
        return Padded((s % kYear) / kMonth, width);
    if (w == "yea")
        return std::to_string(s / kYear);
    if (w == "day") {
        if (word == "day")
            return Padded((s % kYear) / kDay, 0);
        if (word == "DAY")
            return Padded((s % kYear) / kDay, 2);
        if (IsUpper(letters[0]))
            return Padded((s % kMonth) / kDay, 3);
        return Padded((s % kMonth) / kDay, 0);
    }
    return std::nullopt;
}

std::optional<std::string> CodeToken(const std::string& word)
{
    if (word == "&&&")
        return std::string("&");
    if (word.empty() || word.size() > 3 ||
        !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int code = std::stoi(word);
    // Only a code that is a whole character of the code page is a token; a lead byte alone
    // or a code above one byte is none.
    if (code > 0xFF)
        return std::nullopt;
    auto text = FromCp932(std::string(1, static_cast<char>(code)));
    if (!text)
        return std::nullopt;
    return *text;
}

} // namespace

std::int32_t DurationSeconds(const Duration& d)
{
    const std::int64_t s = d.Years * kYear + d.Months * kMonth + d.Days * kDay +
                           std::int64_t{d.Hours} * 3600 + std::int64_t{d.Minutes} * 60 + d.Seconds;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        s, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string FormatDuration(const Duration& duration, std::string_view templateText)
{
    const std::int64_t s = DurationSeconds(duration);
    const std::vector<std::string> chars = SplitCharacters(templateText);
    std::string out;
    std::size_t p = 0;
    while (p < chars.size()) {
        const std::string& c = chars[p];
        if (c != "\\" && c != "#" && c != "&") {
            out += c;
            ++p;
            continue;
        }
        const std::size_t wordLength = std::min<std::size_t>(3, chars.size() - p - 1);
        const std::vector<std::string> letters(chars.begin() + static_cast<std::ptrdiff_t>(p) + 1,
                                               chars.begin() +
                                                   static_cast<std::ptrdiff_t>(p + 1 + wordLength));
        std::string word;
        for (const auto& l : letters)
            word += l;
        std::optional<std::string> result;
        if (c == "\\")
            result = TotalToken(word, s);
        else if (c == "#")
            result = PartToken(letters, s);
        else
            result = CodeToken(word);
        if (result) {
            out += *result;
            p += 1 + wordLength;
        } else {
            // No token: the marker and the word's first character go; go on with the second.
            p += std::min<std::size_t>(2, 1 + wordLength);
        }
    }
    if (out.find_first_not_of(' ') == std::string::npos)
        return std::string("Kalvora   ") + kProgramVersion;
    return out;
}

} // namespace kalvora
