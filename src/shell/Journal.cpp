#include "shell/Journal.h"

#include <cstdio>

namespace kalvora {

JournalSink StandardOutputJournal()
{
    return [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
}

} // namespace kalvora
