#pragma once

#include "base/Error.h"

#include <cstdint>
#include <set>
#include <string>

namespace kalvora {

class SettingsStore;

struct DiaryDate {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
};

// The value name of a day: year "0000", month "00", day "00".
std::string DiaryKey(const DiaryDate& date);

// The text as stored: only trailing spaces go; line breaks and every other blank stay.
std::string DiaryStoredText(const std::string& text);

// One user's entries, section Personal\<user>\Diaries; the section is the user's whatever
// unit the user measures in.
class DiaryBook {
public:
    DiaryBook(SettingsStore& store, std::string section)
        : m_store(store), m_section(std::move(section))
    {
    }

    const std::string& Section() const { return m_section; }

    // The stored text, or empty.
    Result<std::string> LoadDiaryEntry(const DiaryDate& date) const;
    // Stores the text under the date's name (one transaction); an empty text is not stored.
    Status SaveDiaryEntry(const DiaryDate& date, const std::string& text) const;
    // A missing value is no error.
    Status DeleteDiaryEntry(const DiaryDate& date) const;

    // The names of every entry that holds text, read in one query.
    Result<std::set<std::string>> Keys() const;

private:
    SettingsStore& m_store;
    std::string m_section;
};

} // namespace kalvora
