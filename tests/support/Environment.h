#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kalvora::test {

// Changes variables of this process's environment; when it goes, each is as it was before.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // Without a value the variable is removed.
    void Set(const std::string& name, const std::optional<std::string>& value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_before;
};

} // namespace kalvora::test
