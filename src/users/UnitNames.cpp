#include "users/UnitNames.h"

#include "base/AsciiText.h"
#include "base/Cp932.h"
#include "storage/UserRecords.h"

namespace kalvora {

std::optional<NameFault> CheckUnitName(std::string_view name, NameKind kind,
                                       const std::vector<std::string>& existing)
{
    if (TrimSpaces(name).empty())
        return NameFault::Empty;
    if (name == "." || name == "..")
        return NameFault::Dots;
    for (const char c : name) {
        if (c == '/' || c == '\\')
            return NameFault::Separator;
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return NameFault::Control;
    }
    if (name.front() == '-')
        return NameFault::LeadingDash;
    auto bytes = ToCp932(name);
    if (!bytes)
        return NameFault::NotCodePage932;
    auto back = FromCp932(*bytes);
    if (!back || *back != name)
        return NameFault::NotCodePage932;
    // One slot per character, single- or double-byte alike.
    auto codes = ToCharCodes(name);
    if (!codes || codes->size() > kNameSlots)
        return NameFault::TooLong;
    if (kind == NameKind::Group && EqualsIgnoringAsciiCase(name, "Public"))
        return NameFault::Reserved;
    for (const std::string& other : existing) {
        if (EqualsIgnoringAsciiCase(TrimSpaces(other), name))
            return NameFault::Taken;
    }
    return std::nullopt;
}

std::string NameFaultText(NameFault fault)
{
    switch (fault) {
    case NameFault::Empty: return "名前が入力されていません。";
    case NameFault::Dots: return "「.」と「..」は名前に使えません。";
    case NameFault::Separator: return "名前に「/」と「\\」は使えません。";
    case NameFault::Control: return "名前に制御文字は使えません。";
    case NameFault::LeadingDash: return "名前の先頭に「-」は使えません。";
    case NameFault::TooLong: return "名前は32文字までです。";
    case NameFault::NotCodePage932: return "名前に使えない文字が含まれています。";
    case NameFault::Taken: return "同じ名前(大文字と小文字の違いを除く)が既にあります。";
    case NameFault::Reserved: return "「Public」は公開グループの名前なので使えません。";
    }
    return {};
}

} // namespace kalvora
