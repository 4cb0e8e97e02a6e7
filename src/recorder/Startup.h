#pragma once

namespace kalvora {

class MeasurementHost;
struct Recorder;

// Loads the logged-on user's records into the run-time state.
void LoadUserState(Recorder& recorder);
// Re-reads the run-time records without counting a start.
void ReloadUserState(Recorder& recorder);
// Counts the start, greets the user and starts the tick.
void StartMeasurement(Recorder& recorder, MeasurementHost& host, bool countersTakenOver);

} // namespace kalvora
