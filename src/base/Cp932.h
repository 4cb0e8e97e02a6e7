#pragma once

#include "base/Error.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

// Every conversion between our UTF-8 text and code page 932 goes through here (glibc iconv
// "CP932": 0x5C stays a backslash). Unencodable text is an error, never a silent "?".
Result<std::string> ToCp932(std::string_view utf8);
Result<std::string> FromCp932(std::string_view bytes);

// The text as code page 932 gives it back: characters it maps to another ("—" to "―") take
// that form, characters it cannot hold become "?", as the ANSI form of a window title did.
std::string ReduceToCp932(std::string_view utf8);

// Length in bytes of the text in code page 932, as a fixed-width log counts it.
Result<std::size_t> Cp932Length(std::string_view utf8);

// One code per character: a single byte as 0..255, a double-byte character as
// lead * 256 + trail (negative as a signed 16-bit value).
Result<std::vector<std::int16_t>> ToCharCodes(std::string_view utf8);
// Reverse of ToCharCodes; stops at the first 0.
Result<std::string> FromCharCodes(std::span<const std::int16_t> codes);

// True for a byte that opens a double-byte character.
constexpr bool IsCp932LeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

} // namespace kalvora
