#include "base/PasswordDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <dlfcn.h>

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
// spares a first start the rounds and OpenSSL itself.
constexpr std::int32_t kZeroUserDigest = -128093379;
constexpr std::int32_t kZeroGroupDigest = -129437694;

#define KALVORA_TEXT(x) #x
#define KALVORA_SONAME(version) "libcrypto.so." KALVORA_TEXT(version)

// libcrypto is opened at the first digest, not with the program: mapped and relocated it keeps
// 1.4 MiB resident, for the few password checks of a run.
struct Crypto {
    decltype(&PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&OPENSSL_cleanse) cleanse = nullptr;
};

template <typename F> void Find(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(::dlsym(library, name));
}

const Crypto& OpenCrypto()
{
    static const Crypto crypto = [] {
        Crypto c;
        if (void* library =
                ::dlopen(KALVORA_SONAME(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL)) {
            Find(library, "PKCS5_PBKDF2_HMAC", c.pbkdf2);
            Find(library, "EVP_sha256", c.sha256);
            Find(library, "OPENSSL_cleanse", c.cleanse);
        }
        if (c.pbkdf2 == nullptr || c.sha256 == nullptr || c.cleanse == nullptr) {
            // No digest at all is safer than one we made up, which could let a wrong entry in.
            const char* why = ::dlerror();
            std::fprintf(stderr, "kalvora: %s: %s\n", KALVORA_SONAME(OPENSSL_SHLIB_VERSION),
                         why != nullptr ? why : "incomplete");
            std::abort();
        }
        return c;
    }();
    return crypto;
}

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

    const Crypto& crypto = OpenCrypto();
    std::array<unsigned char, 4> key{};
    if (crypto.pbkdf2(text.data(), length, reinterpret_cast<const unsigned char*>(salt.data()),
                      static_cast<int>(salt.size()), kIterations, crypto.sha256(),
                      static_cast<int>(key.size()), key.data()) != 1) {
        // Only an allocation failure gets here; any value we made up could let a wrong entry in.
        std::fputs("kalvora: PBKDF2 failed\n", stderr);
        std::abort();
    }
    crypto.cleanse(text.data(), text.size());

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
    // Comparing two words takes the same time whichever bits differ.
    const std::int32_t digest = DigestPassword(entered, kind);
    return digest == stored;
}

} // namespace kalvora
