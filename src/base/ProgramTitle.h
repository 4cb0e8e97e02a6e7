#pragma once

namespace kalvora {

// The name the program shows in titles, messages and the error log.
inline constexpr const char* kProgramTitle = "Kalvora";

} // namespace kalvora
