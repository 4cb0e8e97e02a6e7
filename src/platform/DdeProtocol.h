#pragma once

#include <string>
#include <string_view>

namespace kalvora {

// One line a command client sends over the socket: "REQUEST <item>" or "POKE <item> <text>",
// UTF-8, the item in any case, the text everything after the item's blank. Anything else is
// refused, and the refusal is the answer the client gets.
struct DdeLine {
    enum class Verb { Request, Poke, Refused };
    Verb verb = Verb::Refused;
    std::string text; // Poke: the text poked; Refused: "ERROR …"
    friend bool operator==(const DdeLine&, const DdeLine&) = default;
};
// The line as read: a closing "\n" and a "\r" before it are no part of it.
DdeLine ParseDdeLine(std::string_view line);

// What a client sends, "\n" included.
std::string DdePokeLine(std::string_view text);
std::string DdeRequestLine();

} // namespace kalvora
