// The pair lists of a backup set (code page 932) and their exact companions: what is read is
// written and read back the same, and a backup of any section restores it exactly.
// The input is read as a list, as a companion, and as key, NUL, value, NUL, ... pairs.
#include "FuzzSupport.h"

#include "backup/PairList.h"
#include "base/Cp932.h"

#include <algorithm>

using namespace kalvora;
using namespace kalvora::fuzz;

namespace {

bool OneLine(const std::string& text)
{
    return text.find('\n') == std::string::npos;
}

// What the list itself can hold; the rest goes to the companion.
bool Carried(const std::string& key, const std::string& value)
{
    auto fits = [](const std::string& text) {
        if (text.find_first_of("\r\n") != std::string::npos)
            return false;
        const auto bytes = ToCp932(text);
        const auto back = bytes ? FromCp932(*bytes) : Result<std::string>();
        return bytes && back && *back == text;
    };
    return !key.empty() && fits(key) && fits(value);
}

// The restore's rule: the companion when the backup wrote one, else the list.
void CheckBackupOf(const SettingValues& values)
{
    const PairListText list = EncodePairList(values);
    KALVORA_REQUIRE(list.bytes.ends_with("\r\n"));
    const auto fromList = DecodePairList(list.bytes);
    KALVORA_REQUIRE(fromList.has_value());
    SettingValues carried;
    for (const auto& [key, value] : values)
        if (Carried(key, value))
            carried.emplace_back(key, value);
    KALVORA_REQUIRE(*fromList == carried);
    KALVORA_REQUIRE(list.complete == (carried.size() == values.size()));

    const std::string exact = EncodeExactPairs(values);
    const auto fromExact = DecodeExactPairs(exact);
    KALVORA_REQUIRE(fromExact && *fromExact == values);
    // Every pair on two lines of its own, and the closing empty line.
    KALVORA_REQUIRE(static_cast<std::size_t>(std::count(exact.begin(), exact.end(), '\n')) ==
                    2 * values.size() + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = Bytes(data, size);

    // As a list: pairs of one line each, never an empty key; written again, read the same.
    if (const auto values = DecodePairList(input)) {
        KALVORA_REQUIRE(values->size() <=
                        static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) / 2 +
                            1);
        for (const auto& [key, value] : *values)
            KALVORA_REQUIRE(!key.empty() && OneLine(key) && OneLine(value));
        CheckBackupOf(*values);
    }

    // As a companion: escapes are undone exactly once, so a companion without a raw CR is
    // written back byte for byte.
    if (const auto values = DecodeExactPairs(input)) {
        const std::string again = EncodeExactPairs(*values);
        if (input.find('\r') == std::string_view::npos)
            KALVORA_REQUIRE(again == input);
        const auto reread = DecodeExactPairs(again);
        KALVORA_REQUIRE(reread && *reread == *values);
    }

    // As the settings of a section, whatever their texts.
    SettingValues section;
    for (std::string_view rest = input; !rest.empty() && section.size() < 64;) {
        std::string key(NextField(rest));
        std::string value(NextField(rest));
        section.emplace_back(std::move(key), std::move(value));
    }
    CheckBackupOf(section);
    return 0;
}
