#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora::ctl {

// One RFC 4180 field: quoted when it holds a comma, a quote, CR or LF.
std::string CsvField(std::string_view text);

// Writes one record, fields separated by commas, ended by CR LF.
void WriteCsvRow(std::ostream& out, const std::vector<std::string>& fields);

} // namespace kalvora::ctl
