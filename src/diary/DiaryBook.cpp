#include "diary/DiaryBook.h"

#include "storage/SettingsStore.h"

#include <cstdio>

namespace kalvora {

std::string DiaryKey(const DiaryDate& date)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    return text;
}

std::string DiaryStoredText(const std::string& text)
{
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

Result<std::string> DiaryBook::LoadDiaryEntry(const DiaryDate& date) const
{
    return m_store.GetValue(m_section, DiaryKey(date), {});
}

Status DiaryBook::SaveDiaryEntry(const DiaryDate& date, const std::string& text) const
{
    if (text.empty())
        return DeleteDiaryEntry(date);
    return m_store.SaveValue(m_section, DiaryKey(date), text);
}

Status DiaryBook::DeleteDiaryEntry(const DiaryDate& date) const
{
    return m_store.DeleteValues(m_section, DiaryKey(date));
}

Result<std::set<std::string>> DiaryBook::Keys() const
{
    auto values = m_store.GetAllValues(m_section);
    if (!values)
        return std::unexpected(values.error());
    std::set<std::string> keys;
    if (*values)
        for (const auto& [key, value] : **values)
            if (!value.empty())
                keys.insert(key);
    return keys;
}

} // namespace kalvora
