// The marker an undo copy is trusted by: any bytes either read as counts or are refused, and
// a marker we write reads back as the counts it was written with.
#include "FuzzSupport.h"

#include "backup/UndoCopy.h"

#include <cstring>

using namespace kalvora;
using namespace kalvora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = Bytes(data, size);
    if (const auto read = ParseUndoMarker(text)) {
        KALVORA_REQUIRE(text.starts_with("Kalvora undo copy"));
        KALVORA_REQUIRE(ParseUndoMarker(UndoMarkerText(*read)) == read);
    }
    UndoContents counts;
    if (size >= 16) {
        std::memcpy(&counts.files, data, 8);
        std::memcpy(&counts.rows, data + 8, 8);
    }
    KALVORA_REQUIRE(ParseUndoMarker(UndoMarkerText(counts)) == counts);
    // A marker cut short never reads as whole.
    const std::string whole = UndoMarkerText(counts);
    const std::size_t cut = size % whole.size();
    KALVORA_REQUIRE(!ParseUndoMarker(std::string_view(whole).substr(0, cut)));
    return 0;
}
