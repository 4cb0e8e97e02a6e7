#pragma once

#include "base/ClockMark.h"

#include <cstddef>
#include <string>

namespace kalvora {

struct Recorder;

// "1996／05／25": the date stamp that names the daily copies.
std::string DailyStamp(const ClockMark& date);

// Copies a sound personal record file, once per day, next to itself with a dated copy of the
// system record; a file that is not a whole number of records is left alone, and kept aside.
void CheckRecordFile(Recorder& recorder);

// A fixed-record file whose length is not a whole number of records loses its partial tail to
// the next write. Keeps a copy of it beside the file (one per distinct damage) and tells the
// user; false when the file is whole or missing.
bool KeepDamagedFile(Recorder& recorder, const std::string& path, std::size_t recordLength);

} // namespace kalvora
