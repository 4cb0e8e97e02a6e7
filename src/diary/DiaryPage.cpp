#include "diary/DiaryPage.h"

#include "base/Calendar.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdio>

namespace kalvora {
namespace {

std::string Padded(std::int32_t value, int width)
{
    char text[24];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string DiaryDayItem(std::int32_t day, bool hasEntry)
{
    return Padded(day, 2) + (hasEntry ? "---!!" : "---...");
}

bool AcceptsYearKey(bool digitOrBackspace, int length, int selectionLength)
{
    return digitOrBackspace && length - selectionLength != 4;
}

std::int32_t LeadingNumber(const std::string& text)
{
    std::int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            break;
        value = std::min<std::int64_t>(value * 10 + (c - '0'), INT32_MAX);
    }
    return static_cast<std::int32_t>(value);
}

Status DiaryPage::Open()
{
    const ClockMark now = m_clock.Now();
    m_years.clear();
    // A StartYear of 0 (never set) or less would list thousands of years, so the list starts no
    // earlier than kMaxYearsBack; older entries still bring their own years below.
    const std::int32_t first = std::max(m_startYear, now.Year - kMaxYearsBack);
    for (std::int32_t year = first; year <= now.Year; ++year)
        m_years.push_back(Padded(year, 4));
    auto keys = m_book.Keys();
    if (!keys)
        return std::unexpected(keys.error());
    for (const std::string& key : *keys)
        if (key.size() >= 4 && std::all_of(key.begin(), key.begin() + 4, IsDigit))
            AddYear(LeadingNumber(key.substr(0, 4)));
    if (m_years.empty())
        AddYear(now.Year);
    return ChooseYear(static_cast<int>(m_years.size()) - 1);
}

int DiaryPage::AddYear(std::int32_t year)
{
    const std::string item = Padded(year, 4);
    const auto at = std::ranges::lower_bound(m_years, item);
    if (at != m_years.end() && *at == item)
        return static_cast<int>(at - m_years.begin());
    const auto index = static_cast<int>(at - m_years.begin());
    m_years.insert(at, item);
    // An earlier year goes in before the selected one, which moves down with its item.
    if (m_yearIndex >= index)
        ++m_yearIndex;
    return index;
}

Status DiaryPage::ChooseYear(int index)
{
    if (index < 0 || index >= static_cast<int>(m_years.size()))
        return {};
    m_yearIndex = index;
    m_date.year = LeadingNumber(m_years[static_cast<std::size_t>(index)]);
    m_months.clear();
    for (std::int32_t month = 1; month <= 12; ++month)
        m_months.push_back(Padded(month, 2));
    const ClockMark now = m_clock.Now();
    return ChooseMonth(m_date.year == now.Year ? now.Month - 1 : 0);
}

Status DiaryPage::ChooseMonth(int index)
{
    if (index < 0 || index >= static_cast<int>(m_months.size()))
        return {};
    m_monthIndex = index;
    m_date.month = index + 1;
    auto keys = m_book.Keys();
    if (!keys)
        return std::unexpected(keys.error());
    const std::int32_t days = DaysInMonth(m_date.year, m_date.month);
    m_days.clear();
    for (std::int32_t day = 1; day <= days; ++day)
        m_days.push_back(
            DiaryDayItem(day, keys->contains(DiaryKey({m_date.year, m_date.month, day}))));
    // Today's day number whenever the month number is this month's, whatever the year; on a
    // day the month does not have (29 February in another year) its last day.
    const ClockMark now = m_clock.Now();
    const std::int32_t day = m_date.month == now.Month ? std::min(now.Day, days) : 1;
    return ChooseDay(day - 1);
}

Status DiaryPage::ChooseDay(int index)
{
    if (index < 0 || index >= static_cast<int>(m_days.size()))
        return {};
    m_dayIndex = index;
    m_date.day = LeadingNumber(m_days[static_cast<std::size_t>(index)]);
    auto text = m_book.LoadDiaryEntry(m_date);
    if (!text)
        return std::unexpected(text.error());
    m_text = std::move(*text);
    return {};
}

bool DiaryPage::SelectedDayHasEntry() const
{
    return m_dayIndex >= 0 && m_days[static_cast<std::size_t>(m_dayIndex)].ends_with("---!!");
}

Result<DiaryPage::EditResult> DiaryPage::Edit(const std::string& text)
{
    if (m_dayIndex < 0)
        return EditResult{};
    const bool had = SelectedDayHasEntry();
    const std::string stored = DiaryStoredText(text);
    EditResult result;
    if (stored.empty()) {
        if (auto deleted = m_book.DeleteDiaryEntry(m_date); !deleted)
            return std::unexpected(deleted.error());
        // The box shows what is stored, so blanks typed into an empty day disappear.
        m_text.clear();
        result.textReplaced = !text.empty();
    } else {
        if (auto saved = m_book.SaveDiaryEntry(m_date, stored); !saved)
            return std::unexpected(saved.error());
        // The box keeps what was typed, trailing spaces and caret included.
        m_text = text;
    }
    const bool has = !stored.empty();
    if (has != had) {
        m_days[static_cast<std::size_t>(m_dayIndex)] = DiaryDayItem(m_date.day, has);
        result.dayItemChanged = true;
    }
    return result;
}

Status DiaryPage::EnterYear(const std::string& boxText)
{
    return ChooseYear(AddYear(LeadingNumber(boxText)));
}

Result<bool> DiaryPage::LeaveYear(const std::string& boxText)
{
    const int index = AddYear(LeadingNumber(boxText));
    if (index == m_yearIndex)
        return false;
    if (auto chosen = ChooseYear(index); !chosen)
        return std::unexpected(chosen.error());
    return true;
}

} // namespace kalvora
