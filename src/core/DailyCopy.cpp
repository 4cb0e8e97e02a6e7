#include "core/DailyCopy.h"

#include "core/Recorder.h"
#include "core/Startup.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "storage/IniRecords.h"

#include <cstdio>

namespace kalvora {

std::string DailyStamp(const ClockMark& date)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d／%02d／%02d", date.Year, date.Month, date.Day);
    return buffer;
}

void CheckRecordFile(Recorder& recorder)
{
    FileSystem& fs = recorder.services.fs;
    const Locations& loc = recorder.locations;
    const std::string file = loc.DataPath("Kalvo.KVD", MeasureKind::Personal);
    const auto size = fs.FileSize(file);
    if (!size || !*size || **size % kDayRecordSize != 0)
        return;
    const SystemRecord& system = recorder.state.CurrentSystem;
    if (!system.FileBackup)
        return;
    const std::string stamp = DailyStamp(recorder.services.clock.Now());
    if (auto copied = fs.Copy(file, loc.DataPath(stamp + ".KV_", MeasureKind::Personal)); !copied) {
        ReportStoreFailure(recorder, "記録ファイルの日付つきコピーを作れません。", copied.error());
        return;
    }
    SystemRecord copy = system;
    copy.Completed = true; // the copy always records a completed run
    if (auto written = WriteSystemIni(fs, loc.ProgramFolder(), copy,
                                      loc.DataPath(stamp, MeasureKind::Personal) + ".sy_");
        !written)
        ReportStoreFailure(recorder, "システム設定の日付つきコピーを作れません。", written.error());
}

} // namespace kalvora
