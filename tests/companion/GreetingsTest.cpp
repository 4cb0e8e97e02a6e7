#include "companion/Greetings.h"
#include "support/Draws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace kalvora;
using kalvora::test::Draws;

namespace {

const std::string kCongratulation = "　おめでとうございます！！";

ClockMark At(std::int32_t month, std::int32_t hour, std::int32_t minute = 0)
{
    ClockMark now;
    now.Year = 2024;
    now.Month = month;
    now.Day = 15;
    now.Hour = hour;
    now.Minute = minute;
    return now;
}

bool StartsWith(const std::string& text, const std::string& head)
{
    return text.starts_with(head);
}

} // namespace

TEST(Milestones, SequenceWalkedFromZero)
{
    const std::int32_t want[] = {50, 100, 500, 777, 999, 1000, 5000, 9999, 10000, 11000, 12000};
    std::int32_t hours = 0;
    for (std::int32_t next : want) {
        hours = NextMilestoneHours(hours);
        EXPECT_EQ(hours, next);
    }
}

TEST(Milestones, BoundariesOfEachRange)
{
    struct Case {
        std::int32_t hours;
        std::int32_t want;
    } cases[] = {
        {-5, 50},
        {49, 50},
        {50, 100},
        {99, 100},
        {100, 500},
        {499, 500},
        {500, 777},
        {776, 777},
        {777, 999},
        {998, 999},
        {999, 1000},
        {1000, 5000},
        {4999, 5000},
        {5000, 9999},
        {9998, 9999},
        {9999, 10000},
        {10000, 11000},
        {123456, 124456},
        {std::numeric_limits<std::int32_t>::max() - 1000, std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextMilestoneHours(c.hours), c.want) << c.hours;
}

TEST(Milestones, MessagesByRange)
{
    struct Case {
        std::int32_t hours;
        bool congratulates;
        const char* fragment;
    } cases[] = {
        {50, true, "50時間を超えたみたい"},
        {99, true, "50時間を超えたみたい"},
        {499, true, "100時間を超えましたよ"},
        {500, true, "500時間を超えましたよ"},
        {776, true, "500時間を超えましたよ"},
        {777, false, "777時間ですね"},
        {998, false, "777時間ですね"},
        {999, false, "あと1時間で1000時間"},
        {1000, true, "1000時間を超えました"},
        {4999, true, "1000時間を超えました"},
        {5000, true, "5000時間を超えました"},
        {9998, true, "5000時間を超えました"},
        {9999, false, "あと一時間で個人の計測時間が10000時間"},
        {10000, true, "10000時間を超えました"},
    };
    for (const auto& c : cases) {
        const std::string text = MilestoneMessage(c.hours, 100);
        EXPECT_EQ(StartsWith(text, kCongratulation), c.congratulates) << c.hours;
        EXPECT_NE(text.find(c.fragment), std::string::npos) << c.hours;
    }
    EXPECT_EQ(MilestoneMessage(9999, 0),
              "　あと一時間で個人の計測時間が10000時間をかぞえます。なにか凄いですね。");
    EXPECT_EQ(MilestoneMessage(25000, 0), MilestoneMessage(10000, 0));
}

TEST(Milestones, HundredHoursCommentDependsOnDays)
{
    struct Case {
        std::int32_t days;
        const char* comment;
    } cases[] = {
        {0, "あなたは・・・・さらにハードですね"}, {30, "あなたは・・・・さらにハードですね"},
        {31, "あなたは作者と同じくらい"},          {39, "あなたは作者と同じくらい"},
        {40, "まあ、やりすぎよりはいい"},          {400, "まあ、やりすぎよりはいい"},
    };
    for (const auto& c : cases) {
        const std::string text = MilestoneMessage(150, c.days);
        EXPECT_TRUE(
            StartsWith(text, kCongratulation + "　個人の計測時間が100時間を超えましたよ！！"))
            << c.days;
        // The comment follows the shared sentence directly.
        EXPECT_NE(text.find(std::string("こうなりましたが、") + c.comment), std::string::npos)
            << c.days;
        EXPECT_TRUE(text.ends_with("これからもよろしくお願いします。")) << c.days;
    }
}

TEST(Milestones, BelowFiftyNamesTheHours)
{
    EXPECT_EQ(MilestoneMessage(7, 0), kCongratulation +
                                          "　個人の計測時間が7時間を超えましたよ！！　"
                                          "引き続きよろしくお願いしますね。");
    EXPECT_NE(MilestoneMessage(0, 0).find("計測時間が0時間を"), std::string::npos);
    EXPECT_NE(MilestoneMessage(49, 0).find("計測時間が49時間を"), std::string::npos);
}

TEST(Greetings, IndexBoundaries)
{
    const ClockMark now = At(5, 10);
    const UniformRandom none = Draws({});
    EXPECT_EQ(GreetingOfTheDay(-1, now, none), "");
    EXPECT_TRUE(StartsWith(GreetingOfTheDay(0, now, none), "はじめまして、ピヨです。"));
    EXPECT_TRUE(StartsWith(GreetingOfTheDay(49, now, none), "・・・・・・急に作者からの辞令"));
    EXPECT_TRUE(StartsWith(GreetingOfTheDay(50, now, Draws({0, 0, 0, 0})), "予言::"));
    EXPECT_TRUE(StartsWith(GreetingOfTheDay(32767, now, Draws({0, 0, 0, 0})), "予言::"));

    // Every greeting of the table is present and none was shifted onto a neighbour.
    std::set<std::string> seen;
    for (std::int32_t index = 0; index < 50; ++index) {
        const std::string text = GreetingOfTheDay(index, now, none);
        EXPECT_FALSE(text.empty()) << index;
        EXPECT_TRUE(seen.insert(text).second) << index;
    }
    EXPECT_NE(GreetingOfTheDay(10, now, none).find("質問"), std::string::npos);
    EXPECT_EQ(GreetingOfTheDay(48, now, none),
              "クラシック、ロック、ジャズ、ポップス、種類を問わず音楽は素晴らしいですね。");
}

TEST(Greetings, GreetingNineTurnsAtFourInTheAfternoon)
{
    const UniformRandom none = Draws({});
    EXPECT_EQ(GreetingOfTheDay(9, At(1, 0), none), "今日はどんなことをしますか？");
    EXPECT_EQ(GreetingOfTheDay(9, At(1, 15, 59), none), "今日はどんなことをしますか？");
    EXPECT_EQ(GreetingOfTheDay(9, At(1, 16), none), "今日はどんなことをしましたか？");
    EXPECT_EQ(GreetingOfTheDay(9, At(1, 23, 59), none), "今日はどんなことをしましたか？");
}

TEST(Greetings, SeasonsByMonth)
{
    const std::string full = "季節は盛りですね。四季というのは美しいものです。";
    const std::string turning = "季節の移り変わりは大変ですね。";
    struct Case {
        std::int32_t month;
        const char* season;
        bool fullSeason;
    } cases[] = {
        {1, "冬", true},  {2, "冬", false}, {3, "春", false},  {4, "春", true},
        {5, "春", false}, {6, "夏", false}, {7, "夏", false},  {8, "夏", true},
        {9, "秋", false}, {10, "秋", true}, {11, "秋", false}, {12, "冬", false},
    };
    const UniformRandom none = Draws({});
    for (const auto& c : cases) {
        const ClockMark now = At(c.month, 12);
        EXPECT_EQ(SeasonWord(c.month), c.season) << c.month;
        EXPECT_EQ(GreetingOfTheDay(17, now, none), c.fullSeason ? full : turning) << c.month;
        EXPECT_EQ(GreetingOfTheDay(18, now, none),
                  std::string("この") + c.season +
                      "にまだどこにも行ってませんか？わたしは忙しくて・・・")
            << c.month;
        EXPECT_TRUE(StartsWith(GreetingOfTheDay(31, now, none), std::string(c.season) + "は"))
            << c.month;
    }
}

TEST(Prophecy, AssembledFromTheFourListsInOrder)
{
    // when: 17 items, who: 11, where: 13, what: 18.
    struct Case {
        std::vector<float> draws;
        const char* want;
    } cases[] = {
        {{0.0F, 0.0F, 0.0F, 0.0F}, "予言::今日中にあなたが家で転ぶ"},
        {{0.99F, 0.5F, 0.99F, 0.9999999F}, "予言::良い事があった日に変な人が宇宙で調理する"},
        {{2.5F / 17.0F, 1.0F, 5.5F / 13.0F, 0.5F}, "予言::今年、パソコンが永遠の時の中で遊ぶ"},
    };
    for (const auto& c : cases) {
        const std::string text = GreetingOfTheDay(50, At(6, 9), Draws(c.draws));
        EXPECT_EQ(text, c.want);
        EXPECT_EQ(text.find(','), std::string::npos);
    }
}

TEST(PickRandomItem, StaysWithinTheTerminatedItems)
{
    const char* list = "一,二,三";
    struct Case {
        float draw;
        const char* want;
    } cases[] = {
        {0.0F, "一"},  {0.49F, "一"},
        {0.5F, "二"},  {0.9999999F, "二"},
        {1.0F, "二"}, // a generator that rounds up to 1 must not reach the unterminated tail
        {-0.5F, "一"}, {std::numeric_limits<float>::quiet_NaN(), "一"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickRandomItem(list, Draws({c.draw})), c.want) << c.draw;

    EXPECT_EQ(PickRandomItem("", Draws({0.5F})), "");
    EXPECT_EQ(PickRandomItem("区切りなし", Draws({0.5F})), "");
    EXPECT_EQ(PickRandomItem("a,,c,", Draws({0.5F})), "");
}

TEST(PickRandomItem, ProgramSourceIsRepeatableAndBelowOne)
{
    const UniformRandom first = MakeUniformRandom(42);
    const UniformRandom second = MakeUniformRandom(42);
    for (int i = 0; i < 1000; ++i) {
        const float r = first();
        EXPECT_GE(r, 0.0F);
        EXPECT_LT(r, 1.0F);
        EXPECT_EQ(r, second());
    }
}
