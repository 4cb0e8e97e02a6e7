// The ledger kalvoctl keeps of what the fleet server acknowledged: any bytes either read as a
// ledger or are refused (the next push then sends everything), and a ledger written reads back
// exactly, its server's connection string included.
#include "FuzzSupport.h"

#include "ctl/FleetLocal.h"

using namespace kalvora;
using namespace kalvora::ctl;
using namespace kalvora::fuzz;

namespace {

bool SameLedger(const FleetLedger& a, const FleetLedger& b)
{
    return a.machineId == b.machineId && a.conninfo == b.conninfo && a.lastPush == b.lastPush &&
           a.hashes == b.hashes;
}

// Text of one line: what a line-based field can hold.
std::string OneLine(std::string_view text)
{
    std::string line(text);
    std::erase(line, '\n');
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes = Bytes(data, size);
    if (const auto read = ParseLedger(bytes)) {
        const auto again = ParseLedger(LedgerText(*read));
        KALVORA_REQUIRE(again && SameLedger(*again, *read));
    }

    // A ledger made of the input's fields, NUL-separated: machine, server, time, then rows.
    std::string_view rest = bytes;
    auto next = [&rest] {
        const auto nul = rest.find('\0');
        const std::string_view field = rest.substr(0, nul);
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
        return field;
    };
    FleetLedger made;
    made.machineId = OneLine(next());
    made.conninfo = std::string(next()); // any text: it is escaped
    made.lastPush = OneLine(next());
    while (!rest.empty()) {
        std::string key = OneLine(next());
        std::string hash = OneLine(next());
        std::erase(hash, '\t');
        made.hashes.emplace(std::move(key), std::move(hash));
    }
    const auto back = ParseLedger(LedgerText(made));
    KALVORA_REQUIRE(back && SameLedger(*back, made));
    return 0;
}
