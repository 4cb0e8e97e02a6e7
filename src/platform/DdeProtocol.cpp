#include "platform/DdeProtocol.h"

#include "base/AsciiText.h"
#include "base/Utf8Text.h"
#include "platform/DdeEndpoint.h"

namespace kalvora {
namespace {

bool IsOurItem(std::string_view item)
{
    return EqualsIgnoringAsciiCase(item, kDdeItem);
}

DdeLine Refused(const char* answer)
{
    return {DdeLine::Verb::Refused, answer};
}

} // namespace

DdeLine ParseDdeLine(std::string_view line)
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    if (!IsUtf8(line))
        return Refused("ERROR not UTF-8");
    const auto space = line.find(' ');
    const std::string_view verb = line.substr(0, space);
    const std::string_view rest =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);

    if (verb == "REQUEST")
        return IsOurItem(rest) ? DdeLine{DdeLine::Verb::Request, {}}
                               : Refused("ERROR unknown item");
    if (verb == "POKE") {
        const auto gap = rest.find(' ');
        if (!IsOurItem(rest.substr(0, gap)))
            return Refused("ERROR unknown item");
        return {
            DdeLine::Verb::Poke,
            std::string(gap == std::string_view::npos ? std::string_view() : rest.substr(gap + 1))};
    }
    return Refused("ERROR unknown command");
}

std::string DdePokeLine(std::string_view text)
{
    return "POKE " + std::string(kDdeItem) + " " + std::string(text) + "\n";
}

std::string DdeRequestLine()
{
    return "REQUEST " + std::string(kDdeItem) + "\n";
}

} // namespace kalvora
