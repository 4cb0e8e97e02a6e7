#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace kalvora {

class ErrorLog;
class RecordFile;
class Ui;
struct RecordFailure;
struct Recorder;
struct SaveHealth;

// Values that could not be read are told once each, in the message window and the error log.
void ReportBadValues(Recorder& recorder, const std::vector<Error>& errors);
// A store or file failure outside the record files' own reporting.
void ReportStoreFailure(Recorder& recorder, const std::string& what, const Error& error);

// A save of the live records to the settings store, by the start or the tick: the first failure
// of a run is told and logged, the first success after it told as the recovery.
void FollowRegistrySave(SaveHealth& health, Ui& ui, ErrorLog& log, const Status& written);
// A failed access of today's records: told, through the record file's report, only when it
// begins a run. The tick tells the recovery, once everything is written.
void TellRecordFailure(SaveHealth& health, RecordFile& records, const RecordFailure& failure);

} // namespace kalvora
