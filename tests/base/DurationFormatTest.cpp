#include "base/DurationFormat.h"

#include <gtest/gtest.h>

using namespace kalvora;

namespace {

Duration Preview()
{
    Duration d;
    d.Days = 1;
    d.Hours = 12;
    d.Minutes = 32;
    d.Seconds = 5;
    return d;
}

} // namespace

TEST(DurationFormat, DurationSecondsCountsYearsAs365AndMonthsAs31Days)
{
    Duration d;
    d.Years = 1;
    d.Months = 1;
    d.Days = 1;
    d.Hours = 1;
    d.Minutes = 1;
    d.Seconds = 1;
    EXPECT_EQ(DurationSeconds(d), 31536000 + 2678400 + 86400 + 3600 + 60 + 1);
    d = Duration{};
    d.Years = 100; // beyond 32 bits: held at the limit instead of wrapping to a negative count
    EXPECT_EQ(DurationSeconds(d), 2147483647);
}

TEST(DurationFormat, Templates)
{
    struct Case {
        std::int32_t seconds;
        const char* templateText;
        const char* want;
    } cases[] = {
        {3725, "\\Hou：#Min：#Sec 経過", "1：02：05 経過"},
        {3725, "\\sec秒", "3725秒"},
        {3725, "#hou時間#min分", "1時間2分"},
        {3725, "\\min", "62"},
        {3725, "\\DAY\\mon\\yea", "000"},
        {90000, "\\hou", "25"},
        {90000, "#Hou", "01"},
        {90000, "#hou", "1"},
        {3725, "計測中", "計測中"},
        {3725, "\\xyz", "yz"},
        {3725, "abc#", "abc"},
        {3725, "abc#x", "abc"},
        {3725, "#ab", "b"},
        {3725, "\\\\\\\\", "\\"},
        {3725, "####", "#"},
        {3725, "&&&&", "&"},
        {3725, "&065&066", "AB"},
        {3725, "a&013&010b", "a\r\nb"},
        {3725, "&12a", "2a"},
        {3725, "&177", "ｱ"},
        {3725, "a&999b", "a99b"},
        {3725, "a&130b", "a30b"},
        {3725, "", "Kalvora   2.10"},
        {3725, "   ", "Kalvora   2.10"},
        {3725, "#xyz ", "yz "},
        {40 * 86400 + 5, "#day/#Day/#DAY/#dAY", "40/009/40/9"},
        {400 * 86400, "#yea/#mon/#Mon", "1/1/01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(SecondsDuration(c.seconds), c.templateText), c.want)
            << c.templateText << " with " << c.seconds;
}

TEST(DurationFormat, SetupPreview)
{
    EXPECT_EQ(FormatDuration(Preview(), "#Day日と#Hou時間"), "001日と12時間");
}
