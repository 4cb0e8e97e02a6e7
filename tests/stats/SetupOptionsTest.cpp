#include "stats/SetupOptions.h"

#include <gtest/gtest.h>

using namespace kalvora;

TEST(OverLapTime, IsReadWideAndHeldAtSixteenBits)
{
    struct Case {
        const char* typed;
        const char* shown;
        std::int16_t value;
        const char* message;
    };
    const Case cases[] = {
        {"007", "7", 7, nullptr},
        {"", "0", 0, nullptr},
        {"12a", "12", 12, nullptr},
        {"1-2", "1", 1, nullptr},
        {"-", "-", 0, nullptr}, // on the way to a negative value
        {"-15", "-15", -15, nullptr},
        {"32768", "32767", 32767, "最大値は 32767 です。"},
        {"99999999999999999999", "32767", 32767, "最大値は 32767 です。"},
        {"-32769", "-32768", -32768, "最小値は -32768 です。"},
        {"-4000000000", "-32768", -32768, "最小値は -32768 です。"},
        {"1e400", "32767", 32767, "最大値は 32767 です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const OverLapEdit edit = EditOverLapTime(c.typed);
        EXPECT_EQ(edit.text, c.shown);
        EXPECT_EQ(edit.value, c.value);
        if (c.message != nullptr)
            EXPECT_EQ(edit.message, c.message);
        else
            EXPECT_FALSE(edit.message);
    }
}

TEST(CloseTime, StaysBetweenOneAndSixtyTenths)
{
    EXPECT_EQ(EditCloseTime("61").text, "60");
    EXPECT_EQ(EditCloseTime("0").text, "1");
    EXPECT_EQ(EditCloseTime("").tenths, 1);
    EXPECT_EQ(EditCloseTime("25.9").tenths, 25);
    EXPECT_EQ(EditCloseTime("99999999999999999999").tenths, 60);
    EXPECT_EQ(CloseTimeTenths(4.0F), 40);
    EXPECT_EQ(CloseTimeTenths(3.0F), 30);
    EXPECT_EQ(CloseTimeTenths(0.0F), 1);
    EXPECT_EQ(CloseTimeTenths(120.0F), 60);
}

TEST(InfoFormatPreview, UsesTheSampleDuration)
{
    EXPECT_EQ(InfoFormatPreview("#Day日と#Hou時間"), "001日と12時間");
    EXPECT_EQ(InfoFormatPreview("\\Hou：#Min：#Sec 経過"), "36：32：05 経過");
    EXPECT_EQ(InfoFormatPreview("\\sec秒"), "131525秒");
    EXPECT_EQ(InfoFormatPreview(""), InfoFormatPreview("   "));
    // A code above one byte, or a lead byte alone, is no token: the marker and the first digit go.
    EXPECT_EQ(InfoFormatPreview("a&999b"), "a99b");
    EXPECT_EQ(InfoFormatPreview("a&130b"), "a30b");
}

class GraphMaxTest : public ::testing::Test {
protected:
    SystemRecord working;
    GraphMaxEditor editor{working};
};

TEST_F(GraphMaxTest, TypedSecondsAreQuantisedThroughTheScrollValue)
{
    editor.Select(0);
    EXPECT_FALSE(editor.TypeSeconds("1000"));
    EXPECT_EQ(editor.ScrollValue(), 2777);
    EXPECT_EQ(editor.PercentText(), "27.77");
    EXPECT_EQ(editor.SecondsText(), "1000"); // the box keeps what was typed
    EXPECT_EQ(working.DayGraphMax, 999);
}

TEST_F(GraphMaxTest, SecondsBeyondTheBoundAreHeldThereWithAMessage)
{
    editor.Select(1);
    EXPECT_EQ(editor.TypeSeconds("200000"), "最大値は 129600 です。");
    EXPECT_EQ(editor.SecondsText(), "129600");
    EXPECT_EQ(editor.ScrollValue(), 15000);
    EXPECT_EQ(working.MonthGraphMax, 129600);

    editor.Select(2);
    EXPECT_EQ(editor.TypeSeconds("99999999999999"), "最大値は 4017600 です。");
    editor.Select(0);
    EXPECT_EQ(editor.TypeSeconds("-5"), std::nullopt);
    EXPECT_EQ(editor.SecondsText(), "0");
    EXPECT_EQ(working.DayGraphMax, 0);
}

TEST_F(GraphMaxTest, PercentAndScrollSetEachOther)
{
    editor.Select(0);
    editor.TypePercent("50.5");
    EXPECT_EQ(editor.ScrollValue(), 5050);
    EXPECT_EQ(editor.SecondsText(), "1818");
    EXPECT_EQ(editor.PercentText(), "50.5"); // not reformatted while typing
    EXPECT_EQ(working.DayGraphMax, 1818);

    editor.TypePercent("200");
    EXPECT_EQ(editor.PercentText(), "150");
    EXPECT_EQ(editor.ScrollValue(), 15000);
    editor.TypePercent("-3");
    EXPECT_EQ(editor.PercentText(), "0");
    EXPECT_EQ(editor.ScrollValue(), 0);

    editor.Scroll(editor.ScrollValue() + GraphMaxEditor::kLargeStep);
    EXPECT_EQ(editor.SecondsText(), "36");
    EXPECT_EQ(editor.PercentText(), "1.00");
}

TEST_F(GraphMaxTest, SelectingAGraphShowsItsMaximumFromTheWorkingCopy)
{
    working.DayGraphMax = 3600;
    working.MonthGraphMax = 86400;
    working.YearGraphMax = 999999999; // beyond the bar: shown at its end
    editor.Select(1);
    EXPECT_EQ(editor.StandardMax(), 86400);
    EXPECT_EQ(editor.ScrollValue(), 10000);
    EXPECT_EQ(editor.PercentText(), "100.00");
    editor.Select(2);
    EXPECT_EQ(editor.ScrollValue(), 15000);
    EXPECT_EQ(working.YearGraphMax, 4017600);
    editor.Select(0);
    EXPECT_EQ(editor.SecondsText(), "3600");
    EXPECT_EQ(working.MonthGraphMax, 86400);
}

TEST(AppliedSetup, CopiesTheEditedOptionsOnly)
{
    SystemRecord current;
    current.Time = 5000;
    current.StartingTimes = 9;
    current.MSGCount = 3;
    current.ActivedApplication = "xterm";
    SystemRecord working = current;
    working.Time = 1; // the copy's totals are stale by the time O K is pressed
    working.OverLapTime = -20;
    working.DayGraphMax = 999;
    working.MonthGraphMax = 1818;
    working.YearGraphMax = 77;

    SetupChoices choices;
    choices.msg = true;
    choices.lockPause = true;
    choices.closeMsg = false;
    choices.closeTenths = 25;
    choices.infoFormat = "  #Hou時間  ";
    const SystemRecord applied = AppliedSetup(current, working, choices);

    SystemRecord expected = current;
    expected.OverLapTime = -20;
    expected.DayGraphMax = 999;
    expected.MonthGraphMax = 1818;
    expected.YearGraphMax = 77;
    expected.MSG = true;
    expected.MSGAI = false;
    expected.Timer = false;
    expected.PauseWhileLocked = true;
    expected.CheckFreeSpace = false;
    expected.ShowSysInfo = false;
    expected.FileBackup = false;
    expected.CloseMSG = false;
    expected.CloseMSGTime = 2.5F;
    expected.InfoFormat = "#Hou時間";
    EXPECT_EQ(applied, expected);

    EXPECT_EQ(AppliedSetup(current, current, ChoicesOf(current)), current);
}
