#pragma once

#include <string>
#include <vector>

namespace kalvora {

struct Error;
class MeasurementHost;
struct Recorder;

// Loads the logged-on user's records into the run-time state.
void LoadUserState(Recorder& recorder);
// Re-reads the run-time records without counting a start.
void ReloadUserState(Recorder& recorder);
// Counts the start, greets the user and starts the tick.
void StartMeasurement(Recorder& recorder, MeasurementHost& host, bool countersTakenOver);

// Values that could not be read are told once each, in the message window and the error log.
void ReportBadValues(Recorder& recorder, const std::vector<Error>& errors);
// A store or file failure outside the record files' own reporting.
void ReportStoreFailure(Recorder& recorder, const std::string& what, const Error& error);

} // namespace kalvora
