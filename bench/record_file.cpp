// The tick saves today's record of two record files every second; these measure that save on
// real files of one day, ten years and 32 767 days (the most a 16-bit record number reaches),
// and a search for a date that is not there.
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/UserName.h"
#include "runtime/NullUi.h"
#include "runtime/RecordFailureReport.h"
#include "runtime/Ui.h"
#include "storage/DayRecordCodec.h"
#include "storage/ErrorLog.h"
#include "storage/Locations.h"
#include "storage/RecordFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace kalvora;

namespace {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kalvora-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern + "/";
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Counts opens and reads on the way to the real file system.
class CountingFiles final : public FileSystem {
public:
    class CountingFile final : public File {
    public:
        CountingFile(CountingFiles& owner, std::unique_ptr<File> inner)
            : m_owner(owner), m_inner(std::move(inner))
        {
        }
        Result<std::string> ReadAt(std::uint64_t offset, std::size_t length) override
        {
            ++m_owner.reads;
            return m_inner->ReadAt(offset, length);
        }
        Status WriteAt(std::uint64_t offset, std::string_view data) override
        {
            return m_inner->WriteAt(offset, data);
        }
        Status Append(std::string_view data) override { return m_inner->Append(data); }
        Result<std::uint64_t> Size() override { return m_inner->Size(); }
        FileId Id() const override { return m_inner->Id(); }

    private:
        CountingFiles& m_owner;
        std::unique_ptr<File> m_inner;
    };

    Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override
    {
        ++opens;
        auto file = m_inner.Open(path, mode);
        if (!file)
            return std::unexpected(file.error());
        return std::unique_ptr<File>(new CountingFile(*this, std::move(*file)));
    }
    Result<std::optional<std::uint64_t>> FileSize(const std::string& path) override
    {
        return m_inner.FileSize(path);
    }
    Result<std::optional<FileInfo>> Identify(const std::string& path) override
    {
        ++looks;
        return m_inner.Identify(path);
    }
    bool IsFolder(const std::string& path) override { return m_inner.IsFolder(path); }
    bool IsPlainFile(const std::string& path) override { return m_inner.IsPlainFile(path); }
    Status MakeFolder(const std::string& path) override { return m_inner.MakeFolder(path); }
    Result<std::string> ReadAll(const std::string& path) override
    {
        ++opens;
        ++reads;
        return m_inner.ReadAll(path);
    }
    Status ReplaceAll(const std::string& path, std::string_view data) override
    {
        return m_inner.ReplaceAll(path, data);
    }
    Status Remove(const std::string& path) override { return m_inner.Remove(path); }
    Status Rename(const std::string& from, const std::string& to) override
    {
        return m_inner.Rename(from, to);
    }
    Status Copy(const std::string& from, const std::string& to) override
    {
        return m_inner.Copy(from, to);
    }
    Result<std::vector<std::string>> List(const std::string& folder,
                                          const std::string& pattern) override
    {
        return m_inner.List(folder, pattern);
    }

    std::int64_t opens = 0;
    std::int64_t reads = 0;
    std::int64_t looks = 0;

private:
    FileSystem& m_inner = PosixFiles();
};

DayRecord DayOf(int index)
{
    DayRecord r;
    r.Time = 3600;
    r.Times = 1;
    r.Hour[9] = 3600;
    // Distinct dates, one a day, counted from 1930; the year field alone keeps them apart.
    r.Date = {1930 + index / 366, 1 + (index % 366) / 31, 1 + (index % 366) % 31, 9, 0, 0};
    return r;
}

// A record file of `count` records; today's record is the last.
struct Setup {
    explicit Setup(int count)
    {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(count) * kDayRecordSize);
        for (int i = 0; i + 1 < count; ++i)
            bytes += PackDayRecord(DayOf(i));
        today = DayOf(0);
        today.Date = {2100, 1, 1, 9, 0, 0};
        bytes += PackDayRecord(today);
        path = folder.Path() + "Kalvo.KVD";
        if (!PosixFiles().ReplaceAll(path, bytes))
            throw std::runtime_error("cannot write " + path);
    }

    TempFolder folder;
    UserRecord user;
    Locations locations{folder.Path(), user};
    CountingFiles files;
    NullUi ui;
    ErrorLog log{files, locations, SystemClock(), SystemUserName()};
    SystemRecord system;
    RecordFailureReport report{log, ui, system};
    RecordFile records{files, locations, report};
    std::string path;
    DayRecord today;
};

void BM_SaveTodayLast(benchmark::State& state)
{
    Setup s(static_cast<int>(state.range(0)));
    const std::int32_t want = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        ++s.today.Time;
        if (s.records.SaveDayRecord(s.today, MeasureKind::Personal, s.path) != want ||
            s.ui.boxes != 0) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    state.counters["opens"] =
        benchmark::Counter(static_cast<double>(s.files.opens), benchmark::Counter::kAvgIterations);
    state.counters["reads"] =
        benchmark::Counter(static_cast<double>(s.files.reads), benchmark::Counter::kAvgIterations);
    state.counters["looks"] =
        benchmark::Counter(static_cast<double>(s.files.looks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SaveTodayLast)->Arg(1)->Arg(3650)->Arg(32767);

// The first save of a run, or of a new day: the memo is empty and the file is scanned.
void BM_SaveTodayLastFirstOfRun(benchmark::State& state)
{
    Setup s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RecordFile fresh{s.files, s.locations, s.report};
        benchmark::DoNotOptimize(fresh.SaveDayRecord(s.today, MeasureKind::Personal, s.path));
    }
}
BENCHMARK(BM_SaveTodayLastFirstOfRun)->Arg(3650)->Arg(32767);

void BM_FindAbsentDate(benchmark::State& state)
{
    Setup s(static_cast<int>(state.range(0)));
    const ClockMark absent{1900, 1, 1, 0, 0, 0};
    for (auto _ : state) {
        if (s.records.FindRecord(absent, MeasureKind::Personal, s.path) != 0 || s.ui.boxes != 0) {
            state.SkipWithError("the search failed");
            break;
        }
    }
    state.counters["opens"] =
        benchmark::Counter(static_cast<double>(s.files.opens), benchmark::Counter::kAvgIterations);
    state.counters["reads"] =
        benchmark::Counter(static_cast<double>(s.files.reads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FindAbsentDate)->Arg(32767);

} // namespace

BENCHMARK_MAIN();
