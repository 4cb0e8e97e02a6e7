#include "backup/PairList.h"

#include "base/Cp932.h"

#include <vector>

namespace kalvora {
namespace {

// The text comes back from code page 932 unchanged and stays on one line.
bool Carries(const std::string& text, std::string& out)
{
    if (text.find_first_of("\r\n") != std::string::npos)
        return false;
    auto bytes = ToCp932(text);
    if (!bytes)
        return false;
    auto back = FromCp932(*bytes);
    if (!back || *back != text)
        return false;
    out = std::move(*bytes);
    return true;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

Result<std::string> Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return Fail(kCodeBadValue, "\\ で終わる行があります");
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        default: return Fail(kCodeBadValue, "不明なエスケープがあります");
        }
    }
    return out;
}

} // namespace

PairListText EncodePairList(const SettingValues& values)
{
    PairListText list;
    for (const auto& [key, value] : values) {
        std::string k, v;
        // An empty key line would end the list for the reader.
        if (key.empty() || !Carries(key, k) || !Carries(value, v)) {
            list.complete = false;
            continue;
        }
        list.bytes += k + "\r\n" + v + "\r\n";
    }
    list.bytes += "\r\n";
    return list;
}

Result<SettingValues> DecodePairList(std::string_view bytes)
{
    const auto lines = SplitLines(bytes);
    SettingValues values;
    for (std::size_t i = 0; i < lines.size() && !lines[i].empty(); i += 2) {
        auto key = FromCp932(lines[i]);
        if (!key)
            return std::unexpected(key.error());
        auto value = FromCp932(i + 1 < lines.size() ? lines[i + 1] : std::string_view());
        if (!value)
            return std::unexpected(value.error());
        values.emplace_back(std::move(*key), std::move(*value));
    }
    return values;
}

std::string EncodeExactPairs(const SettingValues& values)
{
    std::string text;
    for (const auto& [key, value] : values)
        text += Escape(key) + "\n" + Escape(value) + "\n";
    text += "\n";
    return text;
}

Result<SettingValues> DecodeExactPairs(std::string_view text)
{
    // Counted by position, so an empty key is a pair like any other; the closing empty line
    // proves the file is whole.
    if (text.size() < 1 || text.back() != '\n')
        return Fail(kCodeBadValue, "最後の空行がありません");
    text.remove_suffix(1);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return Fail(kCodeBadValue, "最後の空行がありません");
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() % 2 != 0)
        return Fail(kCodeBadValue, "キーに値がありません");
    SettingValues values;
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        auto key = Unescape(lines[i]);
        auto value = Unescape(lines[i + 1]);
        if (!key || !value)
            return std::unexpected(!key ? key.error() : value.error());
        values.emplace_back(std::move(*key), std::move(*value));
    }
    return values;
}

} // namespace kalvora
