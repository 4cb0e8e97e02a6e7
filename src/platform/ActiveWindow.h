#pragma once

#include <cstddef>
#include <string>

namespace kalvora {

inline constexpr std::size_t kMaxWindowTitleChars = 256;

// The title of the window the user works in, as UTF-8: at most 256 characters, cut at the first
// NUL. Empty when there is none or it cannot be known (no source on this desktop, or it went
// away); the caller then keeps what it had.
class ActiveWindowSource {
public:
    virtual ~ActiveWindowSource() = default;
    virtual std::string ActiveWindowTitle() = 0;
};

// A title as a source gives it: cut at the first NUL and after kMaxWindowTitleChars characters
// of UTF-8, never inside one.
std::string ClipWindowTitle(std::string text);

} // namespace kalvora
