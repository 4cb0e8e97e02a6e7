#include "support/Environment.h"

#include <algorithm>
#include <cstdlib>

namespace kalvora::test {
namespace {

void Put(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

} // namespace

ScopedEnvironment::~ScopedEnvironment()
{
    for (auto it = m_before.rbegin(); it != m_before.rend(); ++it)
        Put(it->first, it->second);
}

void ScopedEnvironment::Set(const std::string& name, const std::optional<std::string>& value)
{
    const bool known = std::any_of(m_before.begin(), m_before.end(),
                                   [&name](const auto& saved) { return saved.first == name; });
    if (!known) {
        const char* old = std::getenv(name.c_str());
        m_before.emplace_back(name,
                              old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    }
    Put(name, value);
}

} // namespace kalvora::test
