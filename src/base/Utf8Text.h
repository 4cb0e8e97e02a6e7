#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace kalvora {

// Well-formed UTF-8 as Qt's check takes it: no overlong form, no surrogate, nothing past
// U+10FFFF, no sequence cut short. NUL is a character like any other.
bool IsUtf8(std::string_view text);

// The first `count` characters of a text and the rest. A character is a well-formed UTF-8
// sequence, or else one byte: any text splits, never inside a character, and a stray byte does
// not join the character before it.
std::pair<std::string_view, std::string_view> SplitChars(std::string_view text, std::size_t count);

} // namespace kalvora
