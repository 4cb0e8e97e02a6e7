#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvora {

class ErrorLog;

// The start and end counts: each goes up by one unless it is at its field's limit, where it
// stays; the counts that stayed are written to the error log in one go.
class HeldCounters {
public:
    void CountOne(std::int16_t& field, const std::string& name);
    void CountOne(std::int32_t& field, const std::string& name);

    const std::vector<std::string>& Held() const { return m_held; }
    // One line per count that stayed, headed by the operation; nothing when none did.
    void Log(ErrorLog& log, const char* operation) const;

private:
    std::vector<std::string> m_held;
};

} // namespace kalvora
