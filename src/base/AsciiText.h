#pragma once

#include <string>
#include <string_view>

namespace kalvora {

// Case folds of ASCII letters only: stored names are code page 932, whose trail bytes can look
// like letters, and the settings store compares as SQLite's NOCASE does, whatever the locale.
constexpr char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiLowered(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The text without the leading and trailing characters found in `blanks`.
std::string_view TrimChars(std::string_view text, std::string_view blanks);
// Without leading and trailing spaces: the "blanks" of stored names are spaces only.
std::string TrimSpaces(std::string_view text);

} // namespace kalvora
