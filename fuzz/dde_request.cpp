// What a client sends over the recorder's command socket: each line is the item request, a
// poke of a text (one of the four commands, or a text that does nothing), or refused with
// one of the answers of the protocol. The client's own lines parse as what it meant.
#include "FuzzSupport.h"

#include "base/AsciiText.h"
#include "base/Utf8Text.h"
#include "platform/DdeEndpoint.h"
#include "platform/DdeProtocol.h"
#include "recorder/DdeCommands.h"

#include <array>

using namespace kalvora;
using namespace kalvora::fuzz;

namespace {

constexpr std::array<std::string_view, 4> kCommands = {"writepublic", "readpublic", "reloadpublic",
                                                       "systemdown"};

std::string_view Stripped(std::string_view line)
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

void CheckLine(std::string_view line)
{
    const DdeLine parsed = ParseDdeLine(line);
    const std::string_view text = Stripped(line);
    switch (parsed.verb) {
    case DdeLine::Verb::Refused:
        KALVORA_REQUIRE(parsed.text == "ERROR not UTF-8" || parsed.text == "ERROR unknown item" ||
                        parsed.text == "ERROR unknown command");
        KALVORA_REQUIRE((parsed.text == "ERROR not UTF-8") == !IsUtf8(text));
        break;
    case DdeLine::Verb::Request:
        KALVORA_REQUIRE(parsed.text.empty());
        KALVORA_REQUIRE(text.starts_with("REQUEST ") &&
                        EqualsIgnoringAsciiCase(text.substr(8), kDdeItem));
        break;
    case DdeLine::Verb::Poke: {
        KALVORA_REQUIRE(IsUtf8(text) && text.starts_with("POKE "));
        const std::string_view item = text.substr(5, kDdeItem.size());
        const std::string_view after = text.substr(5 + item.size());
        KALVORA_REQUIRE(EqualsIgnoringAsciiCase(item, kDdeItem));
        KALVORA_REQUIRE(after.empty() ? parsed.text.empty()
                                      : after.front() == ' ' && after.substr(1) == parsed.text);
        // A poke names one of the commands, or does nothing at all.
        const DdeCommand command = ParseDdeCommand(parsed.text);
        if (command != DdeCommand::None) {
            const auto index = static_cast<std::size_t>(command) - 1;
            KALVORA_REQUIRE(index < kCommands.size() &&
                            EqualsIgnoringAsciiCase(parsed.text, kCommands[index]));
        }
        break;
    }
    }
    // One answer line.
    KALVORA_REQUIRE(parsed.verb != DdeLine::Verb::Refused ||
                    parsed.text.find('\n') == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = Bytes(data, size);

    // The lines as the server reads them, each with its "\n"; the last may lack one.
    for (std::string_view rest = input; !rest.empty();) {
        const auto end = rest.find('\n');
        const std::string_view line =
            end == std::string_view::npos ? rest : rest.substr(0, end + 1);
        rest.remove_prefix(line.size());
        CheckLine(line);
    }
    CheckLine(input); // an embedded "\n" is no line end to the parser

    // A client's poke of any one-line text is that text, however the line ends.
    const std::string_view text = input.substr(0, input.find_first_of("\r\n"));
    if (IsUtf8(text)) {
        const std::string line = DdePokeLine(text);
        KALVORA_REQUIRE(line.ends_with('\n') && line.find('\n') == line.size() - 1);
        const DdeLine poke{DdeLine::Verb::Poke, std::string(text)};
        KALVORA_REQUIRE(ParseDdeLine(line) == poke);
        KALVORA_REQUIRE(ParseDdeLine(line.substr(0, line.size() - 1) + "\r\n") == poke);
        KALVORA_REQUIRE(ParseDdeLine(line.substr(0, line.size() - 1)) == poke);
        // Every spelling of a command's name names it.
        for (std::size_t i = 0; i < kCommands.size(); ++i)
            if (EqualsIgnoringAsciiCase(text, kCommands[i]))
                KALVORA_REQUIRE(ParseDdeCommand(text) == static_cast<DdeCommand>(i + 1));
    }
    KALVORA_REQUIRE(ParseDdeLine(DdeRequestLine()) == (DdeLine{DdeLine::Verb::Request, {}}));
    return 0;
}
