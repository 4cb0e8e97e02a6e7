// Stored texts of numbers and Booleans: whatever parses is written and read back unchanged.
#include "FuzzSupport.h"

#include "base/ValueText.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace kalvora;
using namespace kalvora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = Bytes(data, size);

    const auto int32 = ParseInt32Text(text);
    if (int32) {
        const auto again = ParseInt32Text(std::to_string(*int32));
        KALVORA_REQUIRE(again && *again == *int32);
    }
    if (const auto int16 = ParseInt16Text(text)) {
        KALVORA_REQUIRE(int32 && *int32 == *int16); // the same rounding, a narrower range
        const auto again = ParseInt16Text(std::to_string(*int16));
        KALVORA_REQUIRE(again && *again == *int16);
    }
    if (const auto single = ParseSingleText(text)) {
        KALVORA_REQUIRE(std::isfinite(*single));
        const auto again = ParseSingleText(SingleText(*single));
        KALVORA_REQUIRE(again && std::memcmp(&*again, &*single, sizeof(float)) == 0);
    }
    if (const auto flag = ParseBoolText(text)) {
        const auto again = ParseBoolText(BoolText(*flag));
        KALVORA_REQUIRE(again && *again == *flag);
    }
    const std::int32_t leading = LeadingInteger(text);
    if (int32 && text.find_first_of(".eE") == std::string_view::npos && *int32 != 0)
        KALVORA_REQUIRE(leading == *int32); // a plain integer is its own leading integer
    (void)BadValue("Section", text, text);
    return 0;
}
