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
// Closing the maintenance window of restoration mode: measuring starts as after a restart.
// The caller has made the tray form; true when the system information window is to open.
bool LeaveRestorationMode(Recorder& recorder, MeasurementHost& host);

} // namespace kalvora
