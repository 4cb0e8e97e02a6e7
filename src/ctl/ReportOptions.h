#pragma once

#include "stats/GraphPicture.h"
#include "stats/GraphScale.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kalvora::ctl {

// What `report` and `graph` take, for one computer or for the fleet.
struct ReportOptions {
    GraphPeriod period = GraphPeriod::Day;
    std::int32_t year = 0, month = 0, day = 0; // today unless an option names a period
    std::string format = "text";
    GraphKind kind = GraphKind::Bar;
    std::optional<std::int64_t> max;
    std::string out;
    int scale = 1;
};

// "day", "month" or "year", with today as the date; an error text for another word.
std::optional<std::string> TakePeriod(const std::string& word, ReportOptions& o);

// Reads option `a` with value `v` when it is one of the shared ones: nullopt when it is not,
// otherwise the error text, empty when it read.
std::optional<std::string> TakeReportOption(const std::string& a, const std::string& v, bool graph,
                                            ReportOptions& o);

} // namespace kalvora::ctl
