#pragma once

#include "core/ClockMark.h"

#include <string>

namespace kalvora {

struct Recorder;

// "1996／05／25": the date stamp that names the daily copies.
std::string DailyStamp(const ClockMark& date);

// Copies a sound personal record file, once per day, next to itself with a dated copy of the
// system record; a file that is not a whole number of records is left alone.
void CheckRecordFile(Recorder& recorder);

} // namespace kalvora
