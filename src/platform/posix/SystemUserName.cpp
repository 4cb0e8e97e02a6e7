#include "platform/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace kalvora {
namespace {

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class PasswdUserName final : public UserNameSource {
public:
    std::string UserName() override
    {
        for (int attempt = 0; m_name.empty() && attempt < 10; ++attempt) {
            std::vector<char> buffer(16384);
            passwd pw {};
            passwd* found = nullptr;
            if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 &&
                found != nullptr && found->pw_name != nullptr)
                m_name = Trim(found->pw_name);
        }
        return m_name;
    }

private:
    std::string m_name;
};

} // namespace

UserNameSource& SystemUserName()
{
    static PasswdUserName source;
    return source;
}

} // namespace kalvora
