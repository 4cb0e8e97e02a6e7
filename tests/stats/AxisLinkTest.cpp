#include "stats/AxisLink.h"
#include "stats/GraphScale.h"

#include <gtest/gtest.h>

namespace kalvora {
namespace {

struct Linked {
    explicit Linked(std::int32_t standardMax)
        : link(standardMax, {[this] { ++notices; }, [this] { ++redraws; }})
    {
    }
    AxisLink link;
    int notices = 0;
    int redraws = 0;
};

TEST(AxisLink, TypedValuesAreClampedAndMoveTheOtherControls)
{
    struct Case {
        std::int32_t standardMax;
        const char* seconds; // typed into the seconds box, or nullptr
        const char* percent; // typed into the percent box, or nullptr
        const char* maxText;
        const char* percentText;
        int scroll;
    };
    const Case cases[] = {
        {kDayStandardMax, nullptr, "200", "5400", "150.00", 15000},
        {kDayStandardMax, "9000", nullptr, "5400", "150.00", 15000},
        {kDayStandardMax, "", nullptr, "0", "0.00", 0},
        {kDayStandardMax, "1800", nullptr, "1800", "50.00", 5000},
        {kDayStandardMax, nullptr, "40000", "5400", "150.00", 15000},
        {kDayStandardMax, "9999999999", nullptr, "5400", "150.00", 15000},
        {kDayStandardMax, nullptr, "", "0", "0.00", 0},
        // Halves go to even; the seconds come from the single-precision scale, 0.48f × 3600.
        {kDayStandardMax, nullptr, "48.5", "1727", "48.00", 4800},
        // The box keeps the typed number; the graph takes it in steps of 8.64 s.
        {kMonthStandardMax, "100", nullptr, "100", "0.11", 11},
        {kYearStandardMax, nullptr, "31", "830304", "31.00", 3100},
    };
    for (const Case& c : cases) {
        Linked l(c.standardMax);
        if (c.seconds)
            l.link.MaxTextChanged(c.seconds);
        else
            l.link.PercentTextChanged(c.percent);
        EXPECT_EQ(l.link.MaxText(), c.maxText) << (c.seconds ? c.seconds : c.percent);
        EXPECT_EQ(l.link.PercentText(), c.percentText) << (c.seconds ? c.seconds : c.percent);
        EXPECT_EQ(l.link.ScrollValue(), c.scroll) << (c.seconds ? c.seconds : c.percent);
        EXPECT_EQ(l.link.EditGuard(), AxisLink::Idle);
    }
}

TEST(AxisLink, ScrollingRewritesBothBoxesAndZeroShowsTheNotice)
{
    Linked l(kDayStandardMax);
    l.link.ScrollChanged(12345);
    EXPECT_EQ(l.link.MaxText(), "4444");
    EXPECT_EQ(l.link.PercentText(), "123.45");
    EXPECT_FLOAT_EQ(l.link.GraphScale(), 1.2345f);
    EXPECT_EQ(l.redraws, 1);
    EXPECT_EQ(l.notices, 0);

    l.link.ScrollChanged(0);
    EXPECT_EQ(l.notices, 1);
    EXPECT_EQ(l.redraws, 2);
    EXPECT_EQ(l.link.MaxText(), "0");
    EXPECT_EQ(l.link.GraphScale(), 0.0f);
}

TEST(AxisLink, AValueThatLeavesTheScrollWhereItIsChangesNothingElse)
{
    Linked l(kDayStandardMax);
    l.link.MaxTextChanged("3600");
    EXPECT_EQ(l.redraws, 0);
    EXPECT_EQ(l.link.PercentText(), "100.00");
    // Opening with a stored maximum: the scale is set first, the box then moves the scroll.
    Linked opened(kDayStandardMax);
    opened.link.SetGraphScale(5400.0f / 3600.0f);
    opened.link.MaxTextChanged("5400");
    EXPECT_EQ(opened.link.ScrollValue(), 15000);
    EXPECT_EQ(opened.link.PercentText(), "150.00");
    EXPECT_EQ(opened.link.MaxSeconds(), 5400);
}

TEST(AxisLink, ChangesMadeWhileApplyingAreIgnored)
{
    AxisLink* self = nullptr;
    int redraws = 0;
    AxisLink link(kDayStandardMax, {nullptr, [&] {
                                        ++redraws;
                                        self->MaxTextChanged("1");
                                        self->PercentTextChanged("7");
                                    }});
    self = &link;
    link.PercentTextChanged("50");
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(link.MaxText(), "1800");
    EXPECT_EQ(link.PercentText(), "50.00");
    EXPECT_EQ(link.ScrollValue(), 5000);
}

TEST(AxisLink, OnlyDigitsAndBackspaceAreKeys)
{
    EXPECT_TRUE(IsNumberBoxKey(U'0'));
    EXPECT_TRUE(IsNumberBoxKey(U'9'));
    EXPECT_TRUE(IsNumberBoxKey(U'\b'));
    EXPECT_FALSE(IsNumberBoxKey(U'.'));
    EXPECT_FALSE(IsNumberBoxKey(U'-'));
    EXPECT_FALSE(IsNumberBoxKey(U'a'));
    EXPECT_FALSE(IsNumberBoxKey(U'５'));
    EXPECT_EQ(LeadingNumber("  12abc"), 12.0);
    EXPECT_EQ(LeadingNumber("150.00"), 150.0);
    EXPECT_EQ(LeadingNumber("x1"), 0.0);
}

} // namespace
} // namespace kalvora
