#include "support/FaultySettingsStore.h"

namespace kalvora::test {

std::optional<Error> FaultySettingsStore::Step()
{
    ++m_operations;
    if (!m_budget)
        return std::nullopt;
    if (*m_budget > 0) {
        --*m_budget;
        return std::nullopt;
    }
    ++m_failures;
    return Error{m_code, "設定ストアの障害です (テスト)"};
}

Status FaultySettingsStore::SaveValue(const std::string& section, const std::string& key,
                                      const std::string& value)
{
    if (auto e = Step())
        return std::unexpected(*e);
    return m_inner.SaveValue(section, key, value);
}

Result<std::string> FaultySettingsStore::GetValue(const std::string& section,
                                                  const std::string& key,
                                                  const std::string& defaultText)
{
    if (auto e = Step())
        return std::unexpected(*e);
    return m_inner.GetValue(section, key, defaultText);
}

Status FaultySettingsStore::DeleteValues(std::optional<std::string> section,
                                         std::optional<std::string> key)
{
    if (auto e = Step())
        return std::unexpected(*e);
    return m_inner.DeleteValues(std::move(section), std::move(key));
}

Result<std::optional<SettingValues>> FaultySettingsStore::GetAllValues(const std::string& section)
{
    if (auto e = Step())
        return std::unexpected(*e);
    return m_inner.GetAllValues(section);
}

Status FaultySettingsStore::SaveValues(const std::string& section, const SettingValues& values)
{
    if (auto e = Step())
        return std::unexpected(*e);
    return m_inner.SaveValues(section, values);
}

Status FaultySettingsStore::SaveSections(const std::vector<SectionValues>& sections)
{
    if (auto e = Step())
        return std::unexpected(*e);
    return m_inner.SaveSections(sections);
}

Status FaultySettingsStore::MoveSection(const std::string& from, const std::string& to)
{
    if (auto e = Step())
        return std::unexpected(*e);
    return m_inner.MoveSection(from, to);
}

Status FaultySettingsStore::ReplaceEverything(const std::vector<SectionValues>& sections)
{
    if (auto e = Step())
        return std::unexpected(*e);
    return m_inner.ReplaceEverything(sections);
}

} // namespace kalvora::test
