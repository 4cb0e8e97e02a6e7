#pragma once

#include <string>

namespace kalvora {

// The logged-on user's name; empty when none can be had.
class UserNameSource {
public:
    virtual ~UserNameSource() = default;
    virtual std::string UserName() = 0;
};

// getpwuid_r(geteuid()), asked up to 10 times, the first non-empty answer kept for the process.
UserNameSource& SystemUserName();

} // namespace kalvora
