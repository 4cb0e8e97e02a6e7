#pragma once

#include "base/Error.h"

#include <string>

namespace kalvora {

// The line channel to the sound helper: one request line, one answer line. The helper is
// started by the first request and leaves by itself once no device is open and nothing plays.
class SoundLink {
public:
    virtual ~SoundLink() = default;
    // The answer ("OK …" or "ERR <code>"), or an Error when the helper cannot be started, has
    // died, or has not answered within `timeoutMs`.
    virtual Result<std::string> Request(const std::string& line, int timeoutMs) = 0;
};

// Error codes of a link that failed (Error::code).
inline constexpr int kLinkCannotStart = 1;
inline constexpr int kLinkDied = 2;
inline constexpr int kLinkTimedOut = 3;

} // namespace kalvora
