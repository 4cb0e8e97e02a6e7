#include "storage/IniFile.h"

#include "base/AsciiText.h"
#include "base/Cp932.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <charconv>
#include <utility>

namespace kalvora {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// What an INI reader strips around keys and values.
constexpr std::string_view kIniBlanks = " \t\r";

std::string_view Trim(std::string_view text)
{
    return TrimChars(text, kIniBlanks);
}

bool IsLead(char c)
{
    return IsCp932LeadByte(static_cast<unsigned char>(c));
}

// Names match without regard to ASCII case. The trail byte of a double-byte character can
// look like a letter ("柊" 95 41, "病" 95 61), so only single-byte characters are folded.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (IsLead(a[i]) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (AsciiUpper(a[i]) != AsciiUpper(b[i])) {
            return false;
        }
    }
    return true;
}

struct ParsedLine {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::string_view name;
    std::string_view value;
};

ParsedLine ParseLine(std::string_view text)
{
    text = Trim(text);
    if (text.empty() || text.front() == ';')
        return {};
    if (text.front() == '[') {
        // The last "]" that is not the trail byte of a double-byte character closes the name.
        std::size_t close = std::string_view::npos;
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (IsLead(text[i]))
                ++i;
            else if (text[i] == ']')
                close = i;
        }
        if (close != std::string_view::npos)
            return {ParsedLine::Kind::Section, Trim(text.substr(1, close - 1)), {}};
    }
    // "=" (0x3D) is never a trail byte, so a plain search is safe.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return {};
    return {ParsedLine::Kind::Key, Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))};
}

// What the profile functions hand back of a stored value: up to a NUL, without one pair of
// surrounding double quotes.
std::string_view ProfileValue(std::string_view value)
{
    value = value.substr(0, value.find('\0'));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string_view CutToLimit(std::string_view bytes, std::size_t limit)
{
    std::size_t end = 0;
    while (end < bytes.size()) {
        const std::size_t width = IsLead(bytes[end]) && end + 1 < bytes.size() ? 2 : 1;
        if (end + width > limit)
            break;
        end += width;
    }
    return bytes.substr(0, end);
}

// Quotes keep what reading would strip: surrounding blanks, or a pair of quotes of its own.
std::string StoredForm(std::string_view value)
{
    const bool padded =
        !value.empty() && (kIniBlanks.find(value.front()) != std::string_view::npos ||
                           kIniBlanks.find(value.back()) != std::string_view::npos);
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (!padded && !quoted)
        return std::string(value);
    return "\"" + std::string(value) + "\"";
}

std::string Where(const std::string& path, std::string_view section, std::string_view key)
{
    return path + ": [" + std::string(section) + "] " + std::string(key);
}

enum class NameKind { Section, Key };

// Section and key names as the file holds them. Names that could not be read back as the
// same name are refused.
Result<std::string> EncodeName(const std::string& path, std::string_view name, NameKind kind)
{
    const std::string_view trimmed = Trim(name);
    const bool isKey = kind == NameKind::Key;
    const bool bad =
        trimmed.empty() ||
        trimmed.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos ||
        (isKey && (trimmed.find('=') != std::string_view::npos || trimmed.front() == ';' ||
                   trimmed.front() == '[')) ||
        (!isKey && trimmed.find(']') != std::string_view::npos);
    const char* what = isKey ? "キー名" : "セクション名";
    if (bad)
        return Fail(EINVAL, path + ": INI の" + what + "に使えない文字があります: \"" +
                                std::string(name) + "\"");
    auto bytes = ToCp932(trimmed);
    if (!bytes)
        return Fail(bytes.error().code, path + ": INI の" + what + " \"" + std::string(name) +
                                            "\": " + bytes.error().description);
    return *std::move(bytes);
}

} // namespace

std::string DoubleText(double value)
{
    char buffer[32];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, ptr);
}

IniDocument::IniDocument(FileSystem& fs, std::string path, bool existed, std::string_view bytes)
    : m_fs(&fs), m_path(std::move(path)), m_existed(existed)
{
    while (!bytes.empty()) {
        const auto newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            m_lines.push_back({std::string(bytes), ""});
            break;
        }
        std::string_view text = bytes.substr(0, newline);
        std::string end = "\n";
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
            end = "\r\n";
        }
        m_lines.push_back({std::string(text), std::move(end)});
        bytes.remove_prefix(newline + 1);
    }
}

Result<IniDocument> IniDocument::Load(FileSystem& fs, std::string path)
{
    auto bytes = fs.ReadAll(path);
    if (!bytes) {
        const int code = bytes.error().code;
        if (code == ENOENT || code == ENOTDIR)
            return IniDocument(fs, std::move(path), false, {});
        return Fail(code, path + ": " + bytes.error().description);
    }
    return IniDocument(fs, std::move(path), true, *bytes);
}

Result<std::optional<std::string>> IniDocument::Find(std::string_view section,
                                                     std::string_view key) const
{
    auto sectionName = EncodeName(m_path, section, NameKind::Section);
    if (!sectionName)
        return std::unexpected(sectionName.error());
    auto keyName = EncodeName(m_path, key, NameKind::Key);
    if (!keyName)
        return std::unexpected(keyName.error());

    // Only the first section of a name counts, as with the profile functions.
    bool inSection = false;
    for (const Line& line : m_lines) {
        const ParsedLine parsed = ParseLine(line.text);
        if (parsed.kind == ParsedLine::Kind::Section) {
            if (inSection)
                break;
            inSection = SameName(parsed.name, *sectionName);
        } else if (inSection && parsed.kind == ParsedLine::Kind::Key &&
                   SameName(parsed.name, *keyName)) {
            return std::optional<std::string>(ProfileValue(parsed.value));
        }
    }
    return std::optional<std::string>();
}

Result<bool> IniDocument::HasSection(std::string_view section) const
{
    auto sectionName = EncodeName(m_path, section, NameKind::Section);
    if (!sectionName)
        return std::unexpected(sectionName.error());
    for (const Line& line : m_lines) {
        const ParsedLine parsed = ParseLine(line.text);
        if (parsed.kind == ParsedLine::Kind::Section && SameName(parsed.name, *sectionName))
            return true;
    }
    return false;
}

Result<std::int32_t> IniDocument::ReadInt(std::string_view section, std::string_view key,
                                          std::int32_t def) const
{
    auto stored = Find(section, key);
    if (!stored)
        return std::unexpected(stored.error());
    if (!*stored)
        return def;
    return LeadingInteger(**stored);
}

Result<std::string> IniDocument::ReadText(std::string_view section, std::string_view key,
                                          std::string_view def) const
{
    auto stored = Find(section, key);
    if (!stored)
        return std::unexpected(stored.error());
    if (!*stored)
        return std::string(def);
    auto text = FromCp932(CutToLimit(**stored, kIniTextLimit));
    if (!text)
        return Fail(text.error().code,
                    Where(m_path, section, key) + ": " + text.error().description);
    return text;
}

Result<bool> IniDocument::ReadBool(std::string_view section, std::string_view key,
                                   std::optional<bool> def) const
{
    auto stored = Find(section, key);
    if (!stored)
        return std::unexpected(stored.error());
    if (!*stored) {
        if (def)
            return *def;
        return Fail(kCodeBadValue, Where(m_path, section, key) + " がありません。");
    }
    auto value = ParseBoolText(**stored);
    if (!value) {
        Error error = BadValue(section, key, FromCp932(**stored).value_or(**stored));
        error.description = m_path + ": " + error.description;
        return std::unexpected(std::move(error));
    }
    return value;
}

Status IniDocument::NotANumber(std::string_view section, std::string_view key) const
{
    return Fail(EINVAL, Where(m_path, section, key) + ": 数値ではない値は書けません。");
}

Status IniDocument::WriteText(std::string_view section, std::string_view key, std::string_view text)
{
    auto sectionName = EncodeName(m_path, section, NameKind::Section);
    if (!sectionName)
        return std::unexpected(sectionName.error());
    auto keyName = EncodeName(m_path, key, NameKind::Key);
    if (!keyName)
        return std::unexpected(keyName.error());
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return Fail(EINVAL, Where(m_path, section, key) + ": 値に改行や NUL 文字は書けません。");
    auto value = ToCp932(text);
    if (!value)
        return Fail(value.error().code,
                    Where(m_path, section, key) + ": " + value.error().description);
    const std::string stored = StoredForm(*value);

    std::optional<std::size_t> header;
    std::optional<std::size_t> lastKey;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const ParsedLine parsed = ParseLine(m_lines[i].text);
        if (parsed.kind == ParsedLine::Kind::Section) {
            if (header)
                break;
            if (SameName(parsed.name, *sectionName))
                header = i;
        } else if (header && parsed.kind == ParsedLine::Kind::Key) {
            if (SameName(parsed.name, *keyName)) {
                // The key keeps the spelling the file gave it.
                std::string replaced = std::string(parsed.name) + "=" + stored;
                if (replaced != m_lines[i].text) {
                    m_lines[i].text = std::move(replaced);
                    m_changed = true;
                }
                return {};
            }
            lastKey = i;
        }
    }

    const std::string keyLine = *keyName + "=" + stored;
    if (header) {
        // After the section's last key, so blank lines and comments before the next
        // section stay where they are.
        const std::size_t after = lastKey.value_or(*header);
        if (m_lines[after].end.empty())
            m_lines[after].end = kLineEnd;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(after + 1),
                       Line{keyLine, std::string(kLineEnd)});
    } else {
        if (!m_lines.empty()) {
            if (m_lines.back().end.empty())
                m_lines.back().end = kLineEnd;
            if (!Trim(m_lines.back().text).empty())
                m_lines.push_back({"", std::string(kLineEnd)});
        }
        m_lines.push_back({"[" + *sectionName + "]", std::string(kLineEnd)});
        m_lines.push_back({keyLine, std::string(kLineEnd)});
    }
    m_changed = true;
    return {};
}

std::string IniDocument::Bytes() const
{
    std::string bytes;
    for (const Line& line : m_lines)
        bytes += line.text + line.end;
    return bytes;
}

Status IniDocument::Save()
{
    if (m_existed && !m_changed)
        return {};
    if (auto written = m_fs->ReplaceAll(m_path, Bytes()); !written)
        return Fail(written.error().code, m_path + ": " + written.error().description);
    m_existed = true;
    m_changed = false;
    return {};
}

Result<std::int32_t> ReadIniInt(FileSystem& fs, const std::string& file, std::string_view section,
                                std::string_view key, std::int32_t def)
{
    auto doc = IniDocument::Load(fs, file);
    if (!doc)
        return std::unexpected(doc.error());
    return doc->ReadInt(section, key, def);
}

Result<std::string> ReadIniText(FileSystem& fs, const std::string& file, std::string_view section,
                                std::string_view key, std::string_view def)
{
    auto doc = IniDocument::Load(fs, file);
    if (!doc)
        return std::unexpected(doc.error());
    return doc->ReadText(section, key, def);
}

Result<bool> ReadIniBool(FileSystem& fs, const std::string& file, std::string_view section,
                         std::string_view key, std::optional<bool> def)
{
    auto doc = IniDocument::Load(fs, file);
    if (!doc)
        return std::unexpected(doc.error());
    return doc->ReadBool(section, key, def);
}

Status WriteIniText(FileSystem& fs, const std::string& file, std::string_view section,
                    std::string_view key, std::string_view text)
{
    auto doc = IniDocument::Load(fs, file);
    if (!doc)
        return std::unexpected(doc.error());
    if (auto written = doc->WriteText(section, key, text); !written)
        return written;
    return doc->Save();
}

Status WriteIniBool(FileSystem& fs, const std::string& file, std::string_view section,
                    std::string_view key, bool value)
{
    return WriteIniValue(fs, file, section, key, value ? -1 : 0);
}

} // namespace kalvora
