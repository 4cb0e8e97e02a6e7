#pragma once

#include <string>
#include <vector>

namespace kalvora {

struct Error;
struct Recorder;

// Values that could not be read are told once each, in the message window and the error log.
void ReportBadValues(Recorder& recorder, const std::vector<Error>& errors);
// A store or file failure outside the record files' own reporting.
void ReportStoreFailure(Recorder& recorder, const std::string& what, const Error& error);

} // namespace kalvora
