#pragma once

#include "companion/Greetings.h"

#include <cstdint>
#include <string>

namespace kalvora {

class FleetPusher;
class MeasurementHost;
struct Recorder;

enum class CloseOrigin {
    Menu,    // the user chose "終了"
    Session, // the desktop session ends or the process was told to stop
};

// The questions before a close; false cancels it. A session that is ending asks nothing:
// nobody may be there to answer, and waiting would lose the normal end.
bool ConfirmClose(Recorder& recorder, CloseOrigin origin);

// Records the normal end in all three system records, hands the records to the fleet push,
// then reports the run time and says goodbye. The caller waits for the message window and
// ends the process.
void EndMeasurement(Recorder& recorder, MeasurementHost& host, const UniformRandom& random,
                    FleetPusher* fleet = nullptr);

// "ご使用時間は 2時間05分03秒(7503秒）でした。"
std::string RunTimeText(std::int32_t seconds);

} // namespace kalvora
