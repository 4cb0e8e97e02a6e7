#include "support/Draws.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace kalvora::test {

UniformRandom Draws(std::vector<float> values, AfterLastDraw after)
{
    return [values = std::move(values), after, next = std::size_t{0}]() mutable {
        if (after == AfterLastDraw::Repeat && !values.empty())
            return values[next++ % values.size()];
        EXPECT_LT(next, values.size()) << "more draws than expected";
        return next < values.size() ? values[next++] : 0.0F;
    };
}

} // namespace kalvora::test
