#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvora {

// The units the answer is given in.
struct CalculatorUnits {
    bool hours = true;
    bool minutes = true;
    bool seconds = true;
};

// Hours, minutes and seconds as typed (fractions allowed, an empty box is 0) to seconds, each
// step rounded half to even. Computed in 64 bits; nullopt when the total leaves 32 bits.
std::optional<std::int32_t> CalculatorSeconds(std::string_view hours, std::string_view minutes,
                                              std::string_view seconds);

// The total in the ticked units, largest first: "1時間2分5秒", "90分", "1.5時間".
std::string CalculatorAnswer(std::int32_t total, CalculatorUnits units);
// Empty when the total is out of range or no unit is ticked.
std::string CalculatorAnswer(std::string_view hours, std::string_view minutes,
                             std::string_view seconds, CalculatorUnits units);

// A single-precision number in its general form, up to seven significant digits.
std::string SingleGeneralText(float value);

} // namespace kalvora
