#pragma once

#include "storage/SettingsStore.h"

#include <optional>

namespace kalvora::test {

// Passes every call to another store until told to fail: after a number of further
// operations, every operation fails (without reaching the inner store) until Heal.
// Each of the five operations counts as one, SaveValues included, whatever its size.
class FaultySettingsStore : public SettingsStore {
public:
    explicit FaultySettingsStore(SettingsStore& inner) : m_inner(inner) {}

    // The (n+1)-th operation from now and all after it fail with `code` (an SQLite code).
    void FailAfter(int n, int code = kDefaultCode)
    {
        m_budget = n;
        m_code = code;
    }
    void Heal() { m_budget.reset(); }
    int Operations() const { return m_operations; }
    int Failures() const { return m_failures; }

    Status SaveValue(const std::string& section, const std::string& key,
                     const std::string& value) override;
    Result<std::string> GetValue(const std::string& section, const std::string& key,
                                 const std::string& defaultText) override;
    Status DeleteValues(std::optional<std::string> section = {},
                        std::optional<std::string> key = {}) override;
    Result<std::optional<SettingValues>> GetAllValues(const std::string& section) override;
    Status SaveValues(const std::string& section, const SettingValues& values) override;
    Status SaveSections(const std::vector<SectionValues>& sections) override;
    Status MoveSection(const std::string& from, const std::string& to) override;
    Status ReplaceEverything(const std::vector<SectionValues>& sections) override;
    Status SaveCopy(const std::string& path) override { return m_inner.SaveCopy(path); }

    static constexpr int kDefaultCode = 10; // SQLITE_IOERR

private:
    // Counts one operation; the error when it must fail.
    std::optional<Error> Step();

    SettingsStore& m_inner;
    std::optional<int> m_budget;
    int m_code = kDefaultCode;
    int m_operations = 0;
    int m_failures = 0;
};

} // namespace kalvora::test
