#include "runtime/FailureReports.h"

#include "runtime/Recorder.h"
#include "runtime/Ui.h"

namespace kalvora {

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
    if (auto log = recorder.log.OpenLog()) {
        (void)log->Write(what + "\r\n\r\n" + std::to_string(error.code) + ":" + error.description +
                         "\r\n\r\n");
        (void)recorder.log.WriteLogStamp(*log);
    }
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
