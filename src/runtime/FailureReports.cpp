#include "runtime/FailureReports.h"

#include "runtime/Recorder.h"
#include "runtime/Ui.h"

namespace kalvora {
namespace {

void Log(ErrorLog& errorLog, const std::string& what, const Error& error)
{
    if (auto log = errorLog.OpenLog()) {
        (void)log->Write(what + "\r\n\r\n" + std::to_string(error.code) + ":" + error.description +
                         "\r\n\r\n");
        (void)errorLog.WriteLogStamp(*log);
    }
}

} // namespace

void ReportStoreFailure(Recorder& recorder, const std::string& what, const Error& error)
{
    // The start reads the user twice and writes each record more than once; a failing store
    // is told once per run, not at every step that meets it.
    const std::string line =
        what + " (" + std::to_string(error.code) + ":" + error.description + ")";
    if (!recorder.toldBadValues.insert(line).second)
        return;
    Ui& ui = recorder.services.ui;
    ui.ShowMessage();
    ui.ShowMessage(line);
    Log(recorder.log, what, error);
}

void FollowRegistrySave(SaveHealth& health, Ui& ui, ErrorLog& log, const Status& written)
{
    if (!written && !health.registryFailing) {
        const Error& e = written.error();
        const std::string what = "計測の記録を設定ストアに書き込めません。";
        ui.ShowMessage();
        ui.ShowMessage(what + "(" + std::to_string(e.code) + ":" + e.description +
                       ") 計測は続けていて、書き込めるようになりしだい保存します。");
        Log(log, what, e);
    } else if (written && health.registryFailing) {
        ui.ShowMessage("設定ストアへの書き込みが回復しました。");
    }
    health.registryFailing = !written;
}

void TellRecordFailure(SaveHealth& health, RecordFile& records, const RecordFailure& failure)
{
    if (!health.recordFailing)
        records.ReportFailure(failure);
    health.recordFailing = true;
}

void ReportBadValues(Recorder& recorder, const std::vector<Error>& errors)
{
    for (const Error& e : errors) {
        if (!recorder.toldBadValues.insert(e.description).second)
            continue;
        ReportStoreFailure(recorder, e.description + " 既定値を使って計測を続けます。", e);
    }
}

} // namespace kalvora
