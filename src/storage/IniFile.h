#pragma once

#include "base/Error.h"
#include "base/ValueText.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

class FileSystem;

// A text read hands back at most this many bytes of code page 932, as a 1024-byte
// profile buffer did.
inline constexpr std::size_t kIniTextLimit = 1023;

template <typename T>
concept IniNumber = (std::integral<T> && !std::same_as<T, bool>) || std::same_as<T, float> ||
                    std::same_as<T, double>;

std::string DoubleText(double value); // shortest form: 4, 0.1

// A number in its general decimal form: -12, 4, 2.5.
template <IniNumber T> std::string GeneralNumberText(T value)
{
    if constexpr (std::same_as<T, float>)
        return SingleText(value);
    else if constexpr (std::same_as<T, double>)
        return DoubleText(value);
    else
        return std::to_string(value);
}

// One INI file in Windows private-profile form, held as its code page 932 bytes so that
// every line a write does not touch is written back byte for byte. Names and values going
// in and out are UTF-8. Load, read or set any number of keys, then Save once: the file is
// replaced whole, so a crash leaves either the old or the new file.
class IniDocument {
public:
    // A missing file gives an empty document; nothing is created before Save.
    static Result<IniDocument> Load(FileSystem& fs, std::string path);

    const std::string& Path() const { return m_path; }

    // The integer at the start of the stored text (0 when there is none), or `def` when
    // the key is absent.
    Result<std::int32_t> ReadInt(std::string_view section, std::string_view key,
                                 std::int32_t def = 0) const;
    // At most kIniTextLimit bytes, never half a double-byte character; `def` when absent.
    Result<std::string> ReadText(std::string_view section, std::string_view key,
                                 std::string_view def = "") const;
    // True when a line names the section (compared as the profile functions compare).
    Result<bool> HasSection(std::string_view section) const;

    // "-1"/"0", "True"/"False" or any number; other text is an error. With no default the
    // key must be present.
    Result<bool> ReadBool(std::string_view section, std::string_view key,
                          std::optional<bool> def) const;

    // Replaces the key's value in place, or adds the key at the end of its section, or the
    // section at the end of the file. Refused, leaving the document as it was, for text that
    // code page 932 cannot hold or that would break the line structure.
    Status WriteText(std::string_view section, std::string_view key, std::string_view text);
    template <IniNumber T>
    Status WriteValue(std::string_view section, std::string_view key, T value)
    {
        if constexpr (std::floating_point<T>) {
            if (!std::isfinite(value))
                return NotANumber(section, key);
        }
        return WriteText(section, key, GeneralNumberText(value));
    }
    Status WriteBool(std::string_view section, std::string_view key, bool value)
    {
        return WriteValue(section, key, value ? -1 : 0);
    }

    // Writes the file when a write changed it or it does not exist yet.
    Status Save();

    // The file's bytes as Save writes them.
    std::string Bytes() const;

private:
    struct Line {
        std::string text; // without its line end
        std::string end;  // "\r\n", "\n", or "" for a last line without one
    };

    IniDocument(FileSystem& fs, std::string path, bool existed, std::string_view bytes);

    // The stored value in code page 932 (trimmed, unquoted), nullopt when the key is absent.
    Result<std::optional<std::string>> Find(std::string_view section, std::string_view key) const;
    Status NotANumber(std::string_view section, std::string_view key) const;

    FileSystem* m_fs;
    std::string m_path;
    std::vector<Line> m_lines;
    bool m_existed = false;
    bool m_changed = false;
};

// Single accesses: each opens, reads or rewrites, and closes the file. Reads of a missing
// file or key give the default and create nothing; a file that exists but cannot be read
// is an error, never a silent default.
Result<std::int32_t> ReadIniInt(FileSystem& fs, const std::string& file, std::string_view section,
                                std::string_view key, std::int32_t def = 0);
Result<std::string> ReadIniText(FileSystem& fs, const std::string& file, std::string_view section,
                                std::string_view key, std::string_view def = "");
Result<bool> ReadIniBool(FileSystem& fs, const std::string& file, std::string_view section,
                         std::string_view key, std::optional<bool> def);

Status WriteIniText(FileSystem& fs, const std::string& file, std::string_view section,
                    std::string_view key, std::string_view text);
Status WriteIniBool(FileSystem& fs, const std::string& file, std::string_view section,
                    std::string_view key, bool value);

template <IniNumber T>
Status WriteIniValue(FileSystem& fs, const std::string& file, std::string_view section,
                     std::string_view key, T value)
{
    auto doc = IniDocument::Load(fs, file);
    if (!doc)
        return std::unexpected(doc.error());
    if (auto written = doc->WriteValue(section, key, value); !written)
        return written;
    return doc->Save();
}

} // namespace kalvora
