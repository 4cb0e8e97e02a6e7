#include "platform/ActiveWindow.h"

namespace kalvora {

std::string ClipWindowTitle(std::string text)
{
    if (const auto nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 &&
            ++chars > kMaxWindowTitleChars) {
            text.resize(i);
            break;
        }
    }
    return text;
}

} // namespace kalvora
