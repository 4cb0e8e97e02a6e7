#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace kalvora::test;

TEST(CtlFormat, PrintsTheFormattedDuration)
{
    TempFolder home;
    auto r = RunCtl(home.Path(), {"format", "\\Hou：#Min：#Sec 経過", "3725"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1：02：05 経過\n");

    r = RunCtl(home.Path(), {"format", "#Sec", "12x"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("kalvoctl: "), std::string::npos);
}
