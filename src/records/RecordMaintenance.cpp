#include "records/RecordMaintenance.h"

#include "platform/FileSystem.h"
#include "runtime/Ui.h"
#include "storage/DayRecordCodec.h"
#include "storage/ErrorLog.h"
#include "storage/FixedRecordFile.h"

namespace kalvora {
namespace {

constexpr const char* kOwner = "fSysEdit";
constexpr const char* kCheckCaption = "ﾚｺｰﾄﾞﾁｪｯｸで切り捨てたレコードの記録です";

std::string ReadFailure(const std::string& path, const Error& error)
{
    return "記録ファイルを読めません (何も変更していません): " + path + ": " + error.description;
}

std::string WriteFailure(const std::string& path, const Error& error)
{
    return "記録ファイルを書き換えられません (元のファイルはそのままです): " + path + ": " +
           error.description;
}

int ProgressCount(std::size_t count)
{
    return count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(count);
}

// The hourglass and one stage around a rewrite; the later stage texts in between.
class Stage {
public:
    Stage(Ui& ui, const std::string& text, std::size_t count) : m_ui(ui)
    {
        m_ui.PushPointer(kPointerHourglass);
        m_ui.BeginStage(text);
        m_ui.SetProgress(1, 1, ProgressCount(count));
    }
    ~Stage()
    {
        m_ui.EndStage();
        m_ui.PopPointer();
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

private:
    Ui& m_ui;
};

// One line per field held at its limit, so a merge that could not add up says so.
Maintained<void> LogSaturations(ErrorLog& log, const std::string& path,
                                const std::vector<Saturation>& saturated)
{
    if (saturated.empty())
        return {};
    auto file = log.OpenLog();
    if (!file)
        return std::unexpected("エラーログに書き込めません: " + file.error().description);
    for (const Saturation& s : saturated) {
        auto written = file->Write("MergeRecords: " + path + " No." + std::to_string(s.number) +
                                   " の " + s.field + " は上限を超えたため上限値にしました\r\n");
        if (!written)
            return std::unexpected("エラーログに書き込めません: " + written.error().description);
    }
    return {};
}

// Reads the file, rewrites it with what `change` makes of its records.
template <typename Change>
Maintained<void> Rewrite(const RecordTools& tools, const std::string& path, const char* firstStage,
                         const char* lastStage, Change&& change)
{
    tools.ui.PushPointer(kPointerHourglass);
    auto records = LoadRecords(tools.fs, path);
    if (!records) {
        tools.ui.PopPointer();
        return std::unexpected(records.error());
    }
    tools.ui.PopPointer();
    Stage stage(tools.ui, firstStage, records->size());
    auto changed = change(*records);
    if (!changed)
        return std::unexpected(changed.error());
    tools.ui.SetProgress(ProgressCount(records->size()));
    tools.ui.SetStageText(lastStage);
    return StoreRecords(tools.fs, path, *changed);
}

} // namespace

Maintained<std::vector<DayRecord>> LoadRecords(FileSystem& fs, const std::string& path)
{
    FixedRecordFile file(fs, path, kDayRecordSize);
    auto records = file.ReadAll([](std::string_view bytes) { return UnpackDayRecord(bytes); });
    if (!records)
        return std::unexpected(ReadFailure(path, records.error().error));
    return std::move(*records);
}

Maintained<void> StoreRecords(FileSystem& fs, const std::string& path,
                              const std::vector<DayRecord>& records)
{
    if (records.empty()) {
        auto present = fs.FileSize(path);
        if (!present)
            return std::unexpected(WriteFailure(path, present.error()));
        if (*present) {
            if (auto removed = fs.Remove(path); !removed)
                return std::unexpected(WriteFailure(path, removed.error()));
        }
        return {};
    }
    std::string bytes;
    bytes.reserve(records.size() * kDayRecordSize);
    for (const DayRecord& record : records)
        bytes += PackDayRecord(record);
    if (auto written = fs.ReplaceAll(path, bytes); !written)
        return std::unexpected(WriteFailure(path, written.error()));
    return {};
}

Maintained<void> DeleteRecord(const RecordTools& tools, const std::string& path,
                              std::int64_t number)
{
    return Rewrite(tools, path, "削除項目抽出中", "削除中", [&](const auto& records) {
        return Maintained<std::vector<DayRecord>>(WithoutRecord(records, number));
    });
}

Maintained<void> DisposeRecords(const RecordTools& tools, const std::string& path)
{
    return Rewrite(tools, path, "整理中", "整理終了中", [](const auto& records) {
        return Maintained<std::vector<DayRecord>>(DisposedRecords(records));
    });
}

Maintained<void> SortRecords(const RecordTools& tools, const std::string& path)
{
    return Rewrite(tools, path, "整列準備中", "変換中", [&](const auto& records) {
        tools.ui.SetStageText("書込み中");
        return Maintained<std::vector<DayRecord>>(SortedRecords(records));
    });
}

Maintained<void> MergeRecords(const RecordTools& tools, const std::string& path)
{
    return Rewrite(tools, path, "整合準備中", "終了処理中",
                   [&](const auto& records) -> Maintained<std::vector<DayRecord>> {
                       tools.ui.SetStageText("整合レコード読込中");
                       MergedRecords merged = MergeDays(records);
                       if (auto logged = LogSaturations(tools.log, path, merged.saturated); !logged)
                           return std::unexpected(logged.error());
                       return std::move(merged.records);
                   });
}

Maintained<std::size_t> CheckRecordFile(const RecordTools& tools, const std::string& path,
                                        bool trial)
{
    Ui& ui = tools.ui;
    ui.PushPointer(kPointerHourglass);
    ui.ShowProgress(kOwner, "レコードチェック");
    auto fail = [&](std::string message) -> Maintained<std::size_t> {
        ui.CloseProgress();
        ui.ResetPointer();
        return std::unexpected(std::move(message));
    };
    auto records = LoadRecords(tools.fs, path);
    if (!records)
        return fail(records.error());
    ui.BeginStage("検査中");
    ui.SetProgress(1, 1, ProgressCount(records->size()));
    const CheckedRecords checked = CheckRecords(*records);
    for (const CheckLine& line : checked.lines)
        ui.ShowMessage(line.empty ? std::nullopt : std::optional<std::string>(line.text), 0);
    ui.SetProgress(ProgressCount(records->size()));
    ui.SetStageText("終了処理中");
    if (!trial) {
        // The log first: a record is dropped from the file only once it is kept there.
        for (std::size_t i = 0; i < checked.dropped.size(); ++i) {
            auto logged = tools.log.WriteTextRecord(checked.dropped[i], checked.droppedNumbers[i],
                                                    std::string(kCheckCaption));
            if (!logged) {
                ui.EndStage();
                return fail("エラーログに書き込めません (記録ファイルはそのままです): " +
                            logged.error().description);
            }
        }
        if (auto stored = StoreRecords(tools.fs, path, checked.kept); !stored) {
            ui.EndStage();
            return fail(stored.error());
        }
    }
    ui.EndStage();
    ui.CloseProgress();
    ui.ResetPointer();
    ui.ShowMessage();
    ui.ShowMessage(CheckSummary(checked.dropped.size()));
    return checked.dropped.size();
}

Maintained<Recomputed> Recompute(const RecordTools& tools, const std::string& path,
                                 const SystemRecord& system, bool trial)
{
    Ui& ui = tools.ui;
    ui.PushPointer(kPointerHourglass);
    ui.ShowProgress(kOwner, "再計算");
    auto fail = [&](std::string message) -> Maintained<Recomputed> {
        ui.CloseProgress();
        ui.ResetPointer();
        return std::unexpected(std::move(message));
    };
    auto records = LoadRecords(tools.fs, path);
    if (!records)
        return fail(records.error());
    ui.BeginStage("整合･更新中");
    ui.SetProgress(1, 1, ProgressCount(records->size()));
    const RecomputeSums sums = SumRecords(*records);
    ui.SetStageText("整合･更新中");
    ui.SetProgress(2, 1, 2);
    Recomputed result{system, {}};
    if (!trial) {
        if (auto stored = StoreRecords(tools.fs, path, RecomputedRecords(*records)); !stored) {
            ui.EndStage();
            return fail(stored.error());
        }
        result.system = RecomputedSystem(system, sums);
    }
    ui.EndStage();
    ui.CloseProgress();
    result.report = RecomputeReport(result.system, sums);
    ui.ResetPointer();
    return result;
}

} // namespace kalvora
