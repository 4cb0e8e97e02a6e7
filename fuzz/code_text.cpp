// Name slots of arbitrary codes: what reads as text is stored again as the same text.
#include "FuzzSupport.h"

#include "storage/CodeText.h"

#include <vector>

using namespace kalvora;
using namespace kalvora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::int16_t> codes(size / 2);
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8));

    const auto text = CodesToText(codes);
    if (text) {
        // Code page 932 has characters with two codes, so the codes may differ; the text not.
        const auto stored = TextToCodes(*text, codes.size());
        KALVORA_REQUIRE(stored && stored->size() == codes.size());
        const auto read = CodesToText(*stored);
        KALVORA_REQUIRE(read && *read == *text);
        // Fewer slots than characters is refused, never cut.
        std::size_t used = 0;
        while (used < stored->size() && (*stored)[used] != 0)
            ++used;
        if (used > 0)
            KALVORA_REQUIRE(!TextToCodes(*text, used - 1));
    }

    // The input as UTF-8 text going in.
    const std::string_view utf8 = Bytes(data, size);
    const std::size_t slots = size == 0 ? 0 : data[0] % 80;
    if (const auto stored = TextToCodes(utf8, slots)) {
        KALVORA_REQUIRE(stored->size() == slots);
        const auto read = CodesToText(*stored);
        KALVORA_REQUIRE(read.has_value());
        KALVORA_REQUIRE(TextToCodes(*read, slots).has_value());
    }
    return 0;
}
