#pragma once

#include "base/Error.h"
#include "storage/SettingsStore.h"

#include <string>
#include <string_view>

namespace kalvora {

// A section as the Windows program's pair list: code page 932, a key line then a value line
// for each pair, one empty line after the last. Only what the format can carry goes in.
struct PairListText {
    std::string bytes;
    bool complete = true; // false when some pair needed the companion
};
PairListText EncodePairList(const SettingValues& values);

// Lines end with CR LF or LF alone; reading stops at the end or at an empty key line. Text
// that is not code page 932 fails.
Result<SettingValues> DecodePairList(std::string_view bytes);

// The companion (same name + ".u8"): every pair exactly, in UTF-8, with "\" as "\\", CR as
// "\r" and LF as "\n", so each text stays on its line; one empty line after the last pair.
std::string EncodeExactPairs(const SettingValues& values);
Result<SettingValues> DecodeExactPairs(std::string_view text);

inline constexpr std::string_view kExactSuffix = ".u8";

} // namespace kalvora
