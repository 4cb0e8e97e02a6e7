#include "diary/DiaryPage.h"
#include "support/FakeClock.h"
#include "support/FaultySettingsStore.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace kalvora;
using namespace kalvora::test;

namespace {

using Items = std::vector<std::string>;
const std::string kSection = "Personal\\taro\\Diaries";

class DiaryPageTest : public ::testing::Test {
protected:
    void Save(const std::string& key, const std::string& text)
    {
        SaveSetting(*sqlite, kSection, key, text);
    }
    std::string Stored(const std::string& key)
    {
        return sqlite->GetValue(kSection, key, "(none)").value();
    }
    DiaryPage& OpenPage(std::int32_t startYear = 2024)
    {
        page = std::make_unique<DiaryPage>(book, clock, startYear);
        EXPECT_TRUE(page->Open());
        return *page;
    }
    std::string Day() const { return page->Days()[static_cast<std::size_t>(page->DayIndex())]; }

    TempFolder home;
    std::unique_ptr<SqliteSettingsStore> sqlite = OpenStore(home / "Registry.db");
    FaultySettingsStore store{*sqlite};
    FakeClock clock{{2026, 5, 17, 10, 0, 0}};
    DiaryBook book{store, kSection};
    std::unique_ptr<DiaryPage> page;
};

TEST(DiaryText, KeysAndStoredForm)
{
    EXPECT_EQ(DiaryKey({2026, 2, 9}), "20260209");
    EXPECT_EQ(DiaryKey({987, 12, 31}), "09871231");
    EXPECT_EQ(DiaryStoredText("a  "), "a");
    EXPECT_EQ(DiaryStoredText("  a\r\n \r\n"), "  a\r\n \r\n");
    EXPECT_EQ(DiaryStoredText("a\t"), "a\t");
    EXPECT_EQ(DiaryStoredText("   "), "");
    EXPECT_EQ(DiaryStoredText("日記　"), "日記　");
    EXPECT_EQ(DiaryDayItem(7, true), "07---!!");
    EXPECT_EQ(DiaryDayItem(31, false), "31---...");
}

TEST_F(DiaryPageTest, OpensOnTodayWithTheMarks)
{
    Save("20260517", "今日");
    Save("20260503", "三日");
    DiaryPage& p = OpenPage();
    EXPECT_EQ(p.Years(), (Items{"2024", "2025", "2026"}));
    EXPECT_EQ(p.YearIndex(), 2);
    EXPECT_EQ(p.Months().size(), 12u);
    EXPECT_EQ(p.MonthIndex(), 4);
    ASSERT_EQ(p.Days().size(), 31u);
    EXPECT_EQ(p.Days()[0], "01---...");
    EXPECT_EQ(p.Days()[2], "03---!!");
    EXPECT_EQ(Day(), "17---!!");
    EXPECT_EQ(p.Text(), "今日");
    EXPECT_EQ(DiaryKey(p.Selected()), "20260517");
}

TEST_F(DiaryPageTest, YearCascade)
{
    DiaryPage& p = OpenPage();
    ASSERT_TRUE(p.ChooseYear(0)); // 2024: January, day 1
    EXPECT_EQ(p.MonthIndex(), 0);
    EXPECT_EQ(DiaryKey(p.Selected()), "20240101");
    // The current month's number preselects today's day in any year.
    ASSERT_TRUE(p.ChooseMonth(4));
    EXPECT_EQ(DiaryKey(p.Selected()), "20240517");
    ASSERT_TRUE(p.ChooseMonth(1));
    EXPECT_EQ(p.Days().size(), 29u); // a leap year
    EXPECT_EQ(DiaryKey(p.Selected()), "20240201");
    ASSERT_TRUE(p.ChooseYear(1));
    ASSERT_TRUE(p.ChooseMonth(1));
    EXPECT_EQ(p.Days().size(), 28u);
}

TEST_F(DiaryPageTest, On29FebruaryAnotherYearsFebruarySelectsItsLastDay)
{
    clock.SetNow({2028, 2, 29, 8, 0, 0});
    Save("20280228", "前の日");
    DiaryPage& p = OpenPage(2027);
    EXPECT_EQ(DiaryKey(p.Selected()), "20280229");
    ASSERT_TRUE(p.ChooseYear(0)); // 2027 opens on January
    ASSERT_TRUE(p.ChooseMonth(1));
    EXPECT_EQ(p.Days().size(), 28u);
    EXPECT_EQ(DiaryKey(p.Selected()), "20270228");
    EXPECT_EQ(p.Text(), "");
    ASSERT_TRUE(p.Edit("x"));
    EXPECT_EQ(Stored("20270228"), "x");
    EXPECT_EQ(Stored("20280228"), "前の日");
}

TEST_F(DiaryPageTest, SavesEveryKeystrokeAndDeletesWhenEmpty)
{
    DiaryPage& p = OpenPage();
    EXPECT_EQ(Day(), "17---...");
    const int before = store.Operations();
    auto r = p.Edit("a");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->dayItemChanged);
    EXPECT_FALSE(r->textReplaced);
    EXPECT_EQ(Day(), "17---!!");
    EXPECT_EQ(store.Operations(), before + 1); // one write per keystroke
    EXPECT_EQ(Stored("20260517"), "a");

    r = p.Edit("ab");
    EXPECT_FALSE(r->dayItemChanged);
    EXPECT_EQ(Stored("20260517"), "ab");
    // A space after the text is kept in the box but not stored; the caret stays with it.
    r = p.Edit("ab ");
    EXPECT_FALSE(r->textReplaced);
    EXPECT_EQ(p.Text(), "ab ");
    EXPECT_EQ(Stored("20260517"), "ab");
    r = p.Edit("ab \r\nc");
    EXPECT_EQ(Stored("20260517"), "ab \r\nc");

    r = p.Edit("");
    EXPECT_TRUE(r->dayItemChanged);
    EXPECT_EQ(Day(), "17---...");
    EXPECT_EQ(Stored("20260517"), "(none)");
}

TEST_F(DiaryPageTest, ALeadingBlankInAnEmptyDayDisappears)
{
    DiaryPage& p = OpenPage();
    auto r = p.Edit(" ");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->textReplaced);
    EXPECT_FALSE(r->dayItemChanged);
    EXPECT_EQ(p.Text(), "");
    EXPECT_EQ(Stored("20260517"), "(none)");
}

TEST_F(DiaryPageTest, AWholeWordAtOnceMarksTheDay)
{
    // An input method commits several characters in one change.
    DiaryPage& p = OpenPage();
    ASSERT_TRUE(p.Edit("日記です"));
    EXPECT_EQ(Day(), "17---!!");
}

TEST_F(DiaryPageTest, YearsComeFromStartYearAndFromEntries)
{
    Save("19950101", "古い");
    Save("20300101", "先の");
    Save("memo", "名前が日付でない");
    DiaryPage& p = OpenPage(2025);
    EXPECT_EQ(p.Years(), (Items{"1995", "2025", "2026", "2030"}));
    EXPECT_EQ(p.YearIndex(), 3);
    EXPECT_EQ(DiaryKey(p.Selected()), "20300101");
}

TEST_F(DiaryPageTest, AnAbsentOrNegativeStartYearListsAtMost200YearsBack)
{
    Save("17000305", "とても古い");
    for (std::int32_t startYear : {0, -5, -2147483647 - 1}) {
        DiaryPage& p = OpenPage(startYear);
        ASSERT_EQ(p.Years().size(), 202u) << startYear;
        EXPECT_EQ(p.Years().front(), "1700");
        EXPECT_EQ(p.Years()[1], "1826");
        EXPECT_EQ(p.Years().back(), "2026");
    }
}

TEST_F(DiaryPageTest, AStartYearAfterTheClockStillListsThisYear)
{
    DiaryPage& p = OpenPage(2030);
    EXPECT_EQ(p.Years(), (Items{"2026"}));
}

TEST_F(DiaryPageTest, TypingAYear)
{
    DiaryPage& p = OpenPage();
    ASSERT_TRUE(p.EnterYear("1999"));
    EXPECT_EQ(p.Years(), (Items{"1999", "2024", "2025", "2026"}));
    EXPECT_EQ(p.YearIndex(), 0);
    EXPECT_EQ(DiaryKey(p.Selected()), "19990101");
    ASSERT_TRUE(p.EnterYear("25"));
    EXPECT_EQ(p.Years().front(), "0025");
    ASSERT_TRUE(p.ChooseMonth(2));
    // Leaving the box on the year already selected keeps the month chosen.
    EXPECT_EQ(p.LeaveYear("0025").value(), false);
    EXPECT_EQ(p.LeaveYear("25").value(), false);
    EXPECT_EQ(p.MonthIndex(), 2);
    EXPECT_EQ(p.LeaveYear("2026").value(), true);
    EXPECT_EQ(DiaryKey(p.Selected()), "20260517");
    EXPECT_EQ(p.Years().size(), 5u);
    // An earlier year than the first, left on while the first is selected, is still a change.
    ASSERT_TRUE(p.ChooseYear(0));
    EXPECT_EQ(p.LeaveYear("20").value(), true);
    EXPECT_EQ(p.Years().front(), "0020");
    EXPECT_EQ(p.YearIndex(), 0);
    EXPECT_EQ(DiaryKey(p.Selected()), "00200101");
}

TEST(YearKeys, FourCharactersOutsideTheSelectionStopTyping)
{
    EXPECT_TRUE(AcceptsYearKey(true, 3, 0));
    EXPECT_FALSE(AcceptsYearKey(true, 4, 0)); // Backspace too
    EXPECT_TRUE(AcceptsYearKey(true, 4, 1));
    EXPECT_TRUE(AcceptsYearKey(true, 5, 0)); // a pasted longer text can still be mended
    EXPECT_FALSE(AcceptsYearKey(false, 0, 0));
}

TEST_F(DiaryPageTest, AFailingStoreFailsTheEdit)
{
    DiaryPage& p = OpenPage();
    store.FailAfter(0);
    auto r = p.Edit("a");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, FaultySettingsStore::kDefaultCode);
    EXPECT_EQ(Day(), "17---...");
}

} // namespace
