#pragma once

#include "companion/Greetings.h"

#include <vector>

namespace kalvora::test {

enum class AfterLastDraw { Fail, Repeat };

// Replays the given draws in order. Past the last one a draw fails the test (and gives 0), or
// the draws start again from the first.
UniformRandom Draws(std::vector<float> values, AfterLastDraw after = AfterLastDraw::Fail);

} // namespace kalvora::test
