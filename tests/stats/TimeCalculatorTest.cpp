#include "stats/TimeCalculator.h"

#include <gtest/gtest.h>

using namespace kalvora;

namespace {

constexpr CalculatorUnits kAll{true, true, true};
constexpr CalculatorUnits kHours{true, false, false};
constexpr CalculatorUnits kMinutes{false, true, false};
constexpr CalculatorUnits kSeconds{false, false, true};

} // namespace

TEST(TimeCalculator, AnswersInTheTickedUnits)
{
    struct Case {
        const char *h, *m, *s;
        CalculatorUnits units;
        const char* answer;
    };
    const Case cases[] = {
        {"1", "30", "0", kMinutes, "90分"},
        {"1", "30", "0", kHours, "1.5時間"},
        {"0", "0", "90", kAll, "0時間1分30秒"},
        {"0", "0", "90", {false, true, true}, "1分30秒"},
        {"0", "0", "100", kMinutes, "1.666667分"},
        {"0", "0", "3725", {true, false, true}, "1時間125秒"},
        {"1.5", "", "", kSeconds, "5400秒"},
        {"0", "0", "90", {false, false, false}, ""},
        {"0", "0", "-90", {false, true, true}, "-2分-30秒"},
        {"0", "0", "0", kAll, "0時間0分0秒"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.h) + " " + c.m + " " + c.s);
        EXPECT_EQ(CalculatorAnswer(c.h, c.m, c.s, c.units), c.answer);
    }
}

TEST(TimeCalculator, RoundsEachStepHalfToEven)
{
    // 0.5 s, 2.5 s: to the even neighbour; 1/120 h is 30 s exactly.
    EXPECT_EQ(CalculatorSeconds("", "", "0.5"), 0);
    EXPECT_EQ(CalculatorSeconds("", "", "2.5"), 2);
    EXPECT_EQ(CalculatorSeconds("", "0.025", "0.5"), 2); // 1.5 min is 2 s, then + 0
    EXPECT_EQ(CalculatorSeconds("0.0001388889", "", ""), 1);
}

TEST(TimeCalculator, OddInputParsesAndAHugeTotalLeavesTheAnswerEmpty)
{
    EXPECT_EQ(CalculatorSeconds("1-2", "-", "abc"), 3600);
    EXPECT_EQ(CalculatorSeconds(" 1 ", "", "\t"), 3600);
    EXPECT_EQ(CalculatorSeconds("596523", "14", "7"), 2147483647);
    EXPECT_EQ(CalculatorSeconds("596523", "14", "8"), std::nullopt);
    EXPECT_EQ(CalculatorSeconds("-596523", "-14", "-8"), -2147483648);
    EXPECT_EQ(CalculatorSeconds("99999999999999999999", "", ""), std::nullopt);
    EXPECT_EQ(CalculatorSeconds("1e400", "", ""), std::nullopt);
    EXPECT_EQ(CalculatorAnswer("99999999999999999999", "", "", kAll), "");
    EXPECT_EQ(CalculatorAnswer("0", "0", "2147483647", kMinutes), "3.57914E+07分");
}
