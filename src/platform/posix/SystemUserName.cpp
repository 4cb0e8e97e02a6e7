#include "platform/UserName.h"

#include "base/AsciiText.h"
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace kalvora {
namespace {

class PasswdUserName final : public UserNameSource {
public:
    std::string UserName() override
    {
        for (int attempt = 0; m_name.empty() && attempt < 10; ++attempt) {
            std::vector<char> buffer(16384);
            passwd pw{};
            passwd* found = nullptr;
            if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 &&
                found != nullptr && found->pw_name != nullptr)
                m_name = TrimSpaces(found->pw_name);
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
