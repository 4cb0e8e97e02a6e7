#pragma once

#include <string>

namespace kalvora {

// The title of the window the user works in, as UTF-8: at most 256 characters, cut at the first
// NUL. Empty when there is none or it cannot be known (Wayland, no X server); the caller then
// keeps what it had.
class ActiveWindowSource {
public:
    virtual ~ActiveWindowSource() = default;
    virtual std::string ActiveWindowTitle() = 0;
};

} // namespace kalvora
