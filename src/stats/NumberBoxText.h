#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvora {

// The number a box's text stands for, read as the boxes always read it: blanks skipped, an
// optional sign, digits, a fraction and an exponent, up to the first other character. Text
// without a number ("", "-", "abc") is 0, "1-2" is 1. Never fails; a huge exponent gives an
// infinity, which the clamps below bound.
double BoxValue(std::string_view text);

// Half to the even neighbour, computed wide and held inside [low, high]; NaN is 0.
std::int64_t RoundedInto(double value, std::int64_t low, std::int64_t high);
// The integer part, held inside [low, high]; NaN is 0.
std::int64_t TruncatedInto(double value, std::int64_t low, std::int64_t high);

// The shortest text that reads back as the value: 12, -3, 1.5.
std::string GeneralNumberText(double value);

} // namespace kalvora
