#pragma once

#include <cstdint>

namespace kalvora {

// Whose password a stored value is; part of the salt, so a user and a group with the same
// number store different values.
enum class PasswordKind { User, Group };

inline constexpr std::int32_t kMaxPasswordNumber = 99'999'999;
// What the password question answers when it is closed without 決定; never a password.
inline constexpr std::int32_t kPasswordCancelled = -1;

// A number an older Users.sys or Group.sys held in the clear.
constexpr bool IsClearPassword(std::int32_t stored)
{
    return stored >= 0 && stored <= kMaxPasswordNumber;
}

// The one-way form a password field holds on disk: always -2 or below, so it can never be taken
// for a clear number or for the cancel marker. Costs milliseconds on purpose: compute it once per
// entry or save, never per record or per tick.
std::int32_t DigestPassword(std::int32_t number, PasswordKind kind);

bool IsPasswordDigest(std::int32_t stored);

// The only comparison of an entered number with a stored password field, clear or digested.
// An entry outside 0..99999999 (the cancel marker included) never matches.
bool PasswordMatches(std::int32_t stored, std::int32_t entered, PasswordKind kind);

} // namespace kalvora
