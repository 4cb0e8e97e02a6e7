#include "storage/CodeText.h"

#include "base/Cp932.h"

namespace kalvora {
namespace {

// A slot must hold exactly one character; otherwise two half-characters in neighbouring
// slots could join into a third one when the bytes are converted together.
bool IsOneCharacter(std::int16_t code)
{
    const auto value = static_cast<std::uint16_t>(code);
    if (value <= 0xFF)
        return !IsCp932LeadByte(static_cast<unsigned char>(value));
    return IsCp932LeadByte(static_cast<unsigned char>(value >> 8)) && (value & 0xFF) != 0;
}

std::string Hex4(std::int16_t code)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto value = static_cast<std::uint16_t>(code);
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 0xF];
    return text;
}

std::unexpected<Error> BadSlot(std::size_t index, std::int16_t code)
{
    return Fail(kCodeUnencodable, std::to_string(index + 1) + " 文字目のコード " + Hex4(code) +
                                      " はコードページ 932 の文字として読めません。");
}

} // namespace

Result<std::vector<std::int16_t>> TextToCodes(std::string_view text, std::size_t slots)
{
    const std::string quoted = "「" + std::string(text) + "」";
    // A NUL would end the stored text early and lose the rest.
    if (text.find('\0') != std::string_view::npos)
        return Fail(kCodeUnencodable, "NUL 文字を含むテキストは保存できません。");
    auto codes = ToCharCodes(text);
    if (!codes)
        return Fail(kCodeUnencodable,
                    quoted + " にはコードページ 932 で表せない文字があるため保存できません。");
    if (codes->size() > slots)
        return Fail(kCodeTooLong, quoted + " は " + std::to_string(codes->size()) + " 文字で、" +
                                      std::to_string(slots) + " 文字を超えるため保存できません。");
    codes->resize(slots, 0);
    return codes;
}

Result<std::string> CodesToText(std::span<const std::int16_t> codes)
{
    std::size_t length = 0;
    for (; length < codes.size() && codes[length] != 0; ++length) {
        if (!IsOneCharacter(codes[length]))
            return BadSlot(length, codes[length]);
    }
    const auto used = codes.first(length);
    auto text = FromCharCodes(used);
    if (text)
        return text;
    // Only on failure: find the character to name.
    for (std::size_t i = 0; i < length; ++i) {
        if (!FromCharCodes(used.subspan(i, 1)))
            return BadSlot(i, used[i]);
    }
    return std::unexpected(text.error());
}

} // namespace kalvora
