#pragma once

#include <functional>
#include <string_view>

namespace kalvora {

// Receives every line shown in the message window, UTF-8, without a line end.
using JournalSink = std::function<void(std::string_view line)>;

// Writes each line to standard output and flushes it, so a terminal or a log follows live.
JournalSink StandardOutputJournal();

} // namespace kalvora
