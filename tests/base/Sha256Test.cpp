#include "base/Sha256.h"

#include <openssl/evp.h>

#include <string>

#include <gtest/gtest.h>

namespace kalvora {
namespace {

std::string Hex(const std::array<std::uint8_t, 32>& digest)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

TEST(Sha256Test, StandardVectors)
{
    struct Case {
        std::string data, digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Sha256(c.data)), c.digest) << c.data.size();
}

// Every tail length around the block and padding boundaries, bytes with the high bit set.
TEST(Sha256Test, AgreesWithOpenSslForEveryLengthUpToThreeBlocks)
{
    std::string data;
    for (std::size_t length = 0; length <= 200; ++length) {
        std::array<std::uint8_t, 32> expected{};
        unsigned int size = 0;
        ASSERT_EQ(
            EVP_Digest(data.data(), data.size(), expected.data(), &size, EVP_sha256(), nullptr), 1);
        ASSERT_EQ(size, expected.size());
        EXPECT_EQ(Hex(Sha256(data)), Hex(expected)) << length;
        data += static_cast<char>(0x80 + (length * 37) % 128);
    }
}

} // namespace
} // namespace kalvora
