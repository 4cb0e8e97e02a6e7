#pragma once

#include "base/Error.h"
#include "diary/DiaryBook.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalvora {

class Clock;

// The day item: "07---!!" for a day with an entry, "07---..." for one without.
std::string DiaryDayItem(std::int32_t day, bool hasEntry);

// A key typed into the year box: a digit or Backspace goes in while the characters outside the
// selection are fewer or more than four; every other character is discarded.
bool AcceptsYearKey(bool digitOrBackspace, int length, int selectionLength);

// The leading decimal digits of a text as a number, 0 when there are none.
std::int32_t LeadingNumber(const std::string& text);

// The diary window apart from its widgets: the three cascading lists, their selections and the
// text of the selected day. Every change of the text is saved at once.
class DiaryPage {
public:
    // The year list starts at most this many years back, whatever StartYear says.
    static constexpr std::int32_t kMaxYearsBack = 200;

    DiaryPage(const DiaryBook& book, Clock& clock, std::int32_t startYear)
        : m_book(book), m_clock(clock), m_startYear(startYear)
    {
    }

    // Fills the year list and selects its last year, which cascades down to the text.
    Status Open();

    const std::vector<std::string>& Years() const { return m_years; }
    const std::vector<std::string>& Months() const { return m_months; }
    const std::vector<std::string>& Days() const { return m_days; }
    int YearIndex() const { return m_yearIndex; }
    int MonthIndex() const { return m_monthIndex; }
    int DayIndex() const { return m_dayIndex; }
    const DiaryDate& Selected() const { return m_date; }
    // The text of the selected day as the box shows it, line breaks as CR LF.
    const std::string& Text() const { return m_text; }

    Status ChooseYear(int index);
    Status ChooseMonth(int index);
    Status ChooseDay(int index);

    struct EditResult {
        bool dayItemChanged = false; // the mark of the selected day changed
        bool textReplaced = false;   // the box must show Text() instead of what was typed
    };
    // The box now holds `text`: saved, or deleted when nothing but spaces is left.
    Result<EditResult> Edit(const std::string& text);

    // Enter in the year box: its number, formatted, is added when missing and selected.
    Status EnterYear(const std::string& boxText);
    // Leaving the year box: the same, but the cascade runs only when the year changed; true
    // when it ran.
    Result<bool> LeaveYear(const std::string& boxText);

private:
    int AddYear(std::int32_t year);
    bool SelectedDayHasEntry() const;

    DiaryBook m_book;
    Clock& m_clock;
    std::int32_t m_startYear;

    std::vector<std::string> m_years;
    std::vector<std::string> m_months;
    std::vector<std::string> m_days;
    int m_yearIndex = -1;
    int m_monthIndex = -1;
    int m_dayIndex = -1;
    DiaryDate m_date;
    std::string m_text;
};

} // namespace kalvora
