#include "recorder/DailyCopy.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "runtime/FailureReports.h"
#include "runtime/Recorder.h"
#include "runtime/Ui.h"
#include "storage/IniRecords.h"
#include "storage/SettingsOpening.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace kalvora {

std::string DailyStamp(const ClockMark& date)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d／%02d／%02d", date.Year, date.Month, date.Day);
    return buffer;
}

namespace {

// A copy of the damaged file made earlier with exactly its bytes; empty when there is none.
std::string SameDamageKept(FileSystem& fs, const std::string& path, std::uint64_t size)
{
    const std::string folder = FolderOf(path);
    auto names = fs.List(folder, NameOf(path) + ".damaged-*");
    if (!names || names->empty())
        return {};
    std::optional<std::string> bytes;
    for (const std::string& name : *names) {
        const std::string copy = folder + name;
        if (fs.FileSize(copy).value_or(std::nullopt) != size)
            continue;
        if (!bytes) {
            auto read = fs.ReadAll(path);
            if (!read)
                return {};
            bytes = std::move(*read);
        }
        if (auto other = fs.ReadAll(copy); other && *other == *bytes)
            return copy;
    }
    return {};
}

} // namespace

bool KeepDamagedFile(Recorder& recorder, const std::string& path, std::size_t recordLength)
{
    FileSystem& fs = recorder.services.fs;
    const auto size = fs.FileSize(path);
    if (!size || !*size || **size % recordLength == 0)
        return false;
    // The same damage found again (the file was not written since) keeps the copy it has.
    std::string aside = SameDamageKept(fs, path, **size);
    const bool kept = !aside.empty();
    if (!kept)
        aside = DamagedName(fs, path, recorder.services.clock.Now());
    // What the last record lacks, not what of it is there.
    const std::uint64_t missing = recordLength - **size % recordLength;
    const std::string what = "「" + path + "」は " + std::to_string(**size) + " バイトで、" +
                             std::to_string(recordLength) + " バイトの記録の末尾 " +
                             std::to_string(missing) + " バイトが欠けています。";
    if (auto copied = kept ? Status{} : fs.Copy(path, aside); !copied) {
        ReportStoreFailure(recorder, what + "元のファイルを残せません。", copied.error());
        return true;
    }
    Ui& ui = recorder.services.ui;
    ui.ShowMessage();
    ui.ShowMessage(what + "元のファイルを「" + aside +
                   "」として残し、欠けた記録は次の書き込みで上書きします。");
    return true;
}

void CheckRecordFile(Recorder& recorder)
{
    FileSystem& fs = recorder.services.fs;
    const Locations& loc = recorder.locations;
    const std::string file = loc.DataPath("Kalvo.KVD", MeasureKind::Personal);
    if (KeepDamagedFile(recorder, file, kDayRecordSize))
        return;
    if (!recorder.state.IsPersonal())
        (void)KeepDamagedFile(recorder, loc.DataPath("Kalvo.KVD", MeasureKind::CurrentUnit),
                              kDayRecordSize);
    const auto size = fs.FileSize(file);
    if (!size || !*size)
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
