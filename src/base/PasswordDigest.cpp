#include "base/PasswordDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kalvora {
namespace {

constexpr int kIterations = 100'000;
constexpr std::string_view kSaltPrefix = "Kalvora/PassWord/v1/";
// Stored digests take the values -2 .. INT32_MIN, which are 2^31 - 1 of them.
constexpr std::uint32_t kDigestValues = 0x7FFF'FFFFu;

// Every user and group starts with the password 0. Its digests never change, and knowing them
// spares a first start the rounds and OpenSSL's start-up, which stays resident (2 MiB).
constexpr std::int32_t kZeroUserDigest = -128093379;
constexpr std::int32_t kZeroGroupDigest = -129437694;

std::string_view KindName(PasswordKind kind)
{
    return kind == PasswordKind::User ? "User" : "Group";
}

std::int32_t Pbkdf2Digest(std::int32_t number, PasswordKind kind)
{
    std::array<char, 16> text{};
    const int length = std::snprintf(text.data(), text.size(), "%08d", number);

    // The kind, not a name: groups can be renamed and must keep their entry password.
    const std::string salt = std::string(kSaltPrefix) + std::string(KindName(kind));

    std::array<unsigned char, 4> key{};
    if (PKCS5_PBKDF2_HMAC(text.data(), length, reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), kIterations, EVP_sha256(),
                          static_cast<int>(key.size()), key.data()) != 1) {
        // Only an allocation failure gets here; any value we made up could let a wrong entry in.
        std::fputs("kalvora: PBKDF2 failed\n", stderr);
        std::abort();
    }
    OPENSSL_cleanse(text.data(), text.size());

    const std::uint32_t bits =
        (static_cast<std::uint32_t>(key[0]) << 24 | static_cast<std::uint32_t>(key[1]) << 16 |
         static_cast<std::uint32_t>(key[2]) << 8 | key[3]) &
        0x7FFF'FFFFu;
    // -2 - (bits mod (2^31 - 1)), computed without leaving the 32-bit range.
    return -2 - static_cast<std::int32_t>(bits % kDigestValues);
}

} // namespace

std::int32_t DigestPassword(std::int32_t number, PasswordKind kind)
{
    if (number == 0)
        return kind == PasswordKind::User ? kZeroUserDigest : kZeroGroupDigest;
    return Pbkdf2Digest(number, kind);
}

bool IsPasswordDigest(std::int32_t stored)
{
    return stored <= -2;
}

bool PasswordMatches(std::int32_t stored, std::int32_t entered, PasswordKind kind)
{
    if (!IsClearPassword(entered))
        return false;
    if (IsClearPassword(stored))
        return stored == entered;
    if (!IsPasswordDigest(stored))
        return false;
    const std::int32_t digest = DigestPassword(entered, kind);
    return CRYPTO_memcmp(&digest, &stored, sizeof digest) == 0;
}

} // namespace kalvora
