// Info-caption templates and durations of arbitrary fields.
#include "FuzzSupport.h"

#include "base/DurationFormat.h"

#include <cstring>
#include <string>

using namespace kalvora;
using namespace kalvora::fuzz;

namespace {

std::int32_t TakeInt32(std::string_view& rest)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < 4 && !rest.empty(); ++i) {
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(rest.front())) << (8 * i);
        rest.remove_prefix(1);
    }
    return static_cast<std::int32_t>(bits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest = Bytes(data, size);
    Duration d;
    // Small inputs keep small durations, so the fuzzer also reaches the everyday values.
    const bool wide = !rest.empty() && (static_cast<unsigned char>(rest.front()) & 1U) != 0;
    if (!rest.empty())
        rest.remove_prefix(1);
    if (wide) {
        for (std::int32_t* field : {&d.Years, &d.Months, &d.Days, &d.Hours, &d.Minutes, &d.Seconds})
            *field = TakeInt32(rest);
    } else {
        d.Seconds = TakeInt32(rest) % 100000000;
    }
    const std::string_view format = rest;

    const std::int64_t seconds = DurationSeconds(d);
    const std::string out = FormatDuration(d, format);
    KALVORA_REQUIRE(!out.empty());

    // Without a marker character the template is the text itself.
    if (format.find_first_of("\\#&") == std::string_view::npos &&
        format.find_first_not_of(' ') != std::string_view::npos)
        KALVORA_REQUIRE(out == format);
    KALVORA_REQUIRE(FormatDuration(d, "\\sec") == std::to_string(seconds));
    (void)FormatDuration(SecondsDuration(static_cast<std::int32_t>(seconds)), format);
    return 0;
}
