#pragma once

#include "storage/RecordFile.h"

namespace kalvora {

class ErrorLog;
class Ui;
struct SystemRecord;

// Tells the user of a failed record-file access with a message box and writes the error log
// entry, with the live system record as it stood at the failure.
class RecordFailureReport final : public RecordFailureSink {
public:
    RecordFailureReport(ErrorLog& log, Ui& ui, const SystemRecord& currentSystem);

    void RecordFailed(const RecordFailure& failure) override;

private:
    ErrorLog& m_log;
    Ui& m_ui;
    const SystemRecord& m_currentSystem;
};

} // namespace kalvora
