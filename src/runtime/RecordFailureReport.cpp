#include "runtime/RecordFailureReport.h"

#include "runtime/Ui.h"
#include "storage/DayRecord.h"
#include "storage/ErrorLog.h"
#include "storage/SystemRecords.h"

#include <optional>
#include <string>

namespace kalvora {
namespace {

constexpr std::int64_t kRecordLength = static_cast<std::int64_t>(kDayRecordSize);
constexpr const char* kOwner = "fMain";

} // namespace

RecordFailureReport::RecordFailureReport(ErrorLog& log, Ui& ui, const SystemRecord& currentSystem)
    : m_log(log), m_ui(ui), m_currentSystem(currentSystem)
{
}

void RecordFailureReport::RecordFailed(const RecordFailure& failure)
{
    const std::string procedure =
        failure.operation == RecordOperation::Read ? "ReadRecord" : "WriteRecord";
    const std::string cause = std::to_string(failure.error.code) + ":" + failure.error.description;
    std::string text = cause + "\r\n" + procedure +
                       " ﾌﾟﾛｼｰｼﾞｬ でエラーが発生しました。エラーログに書き出しましたので、"
                       "参考にして修正してください。";

    std::optional<Error> logFailure;
    const auto note = [&](const Status& status) {
        if (!status && !logFailure)
            logFailure = status.error();
    };
    {
        auto log = m_log.OpenLog();
        if (log) {
            note(log->Write(procedure + " ﾌﾟﾛｼｰｼﾞｬでのエラーログです\r\n\r\n"));
            note(m_log.WriteErrorBlock(*log, failure.path, failure.recordNumber, kRecordLength,
                                       failure.error));
            note(log->Write("\r\n"));
        } else {
            logFailure = log.error();
        }
    }
    note(m_log.WriteTextSystem(m_currentSystem, procedure + " が要求したメモリーレジストリです"));
    // The message promises a log entry; say so when there is none rather than lose the error.
    if (logFailure)
        text += "\r\nエラーログにも書き込めませんでした。(" + std::to_string(logFailure->code) +
                ":" + logFailure->description + ")";
    m_ui.MessageBox(kOwner, text, MsgStyle::OkOnly, kProgramTitle);
}

} // namespace kalvora
