#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kalvora {

// SHA-256 (FIPS 180-4) of a short text, for names derived from paths. It stands apart from
// OpenSSL, whose digest calls load its configuration and providers (some 2 MiB that a resident
// program keeps) the first time they run.
std::array<std::uint8_t, 32> Sha256(std::string_view data);

} // namespace kalvora
