#include "base/Utf8Text.h"

#include <algorithm>
#include <cstdint>

namespace kalvora {
namespace {

// The length of the well-formed character at `at`; 0 when the bytes there are none.
std::size_t CharLength(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t code = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1FU, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0FU, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07U, least = 0x10000;
    else
        return 0; // a continuation byte, or a lead that only starts overlong forms
    if (text.size() - at < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[at + k]);
        if ((byte & 0xC0U) != 0x80U)
            return 0;
        code = code << 6 | (byte & 0x3FU);
    }
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::pair<std::string_view, std::string_view> SplitChars(std::string_view text, std::size_t count)
{
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n)
        i += std::max<std::size_t>(CharLength(text, i), 1);
    return {text.substr(0, i), text.substr(i)};
}

} // namespace kalvora
