// What the statistics windows cost on a record file of 32 767 days (the most a 16-bit record
// number reaches): opening each window with all its gatherings, a change of the selection, and
// the refresh of each second, which must not touch the disk.
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/UserName.h"
#include "runtime/NullUi.h"
#include "runtime/RecordFailureReport.h"
#include "stats/Aggregation.h"
#include "stats/AxisLink.h"
#include "stats/GraphPicture.h"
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

constexpr int kDays = 32767;

struct Setup {
    Setup()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kalvora-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder = pattern + "/";
        user.Name = "bench";
        locations.emplace(folder, user);
        const std::string path = locations->DataPath("Kalvo.KVD");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::string bytes;
        for (int i = 0; i < kDays; ++i) {
            DayRecord r;
            // Consecutive days from 1935 on, about 90 years.
            r.Date = {1935 + i / 366, 1 + (i / 31) % 12, 1 + i % 28, 0, 0, 0};
            r.Hour[static_cast<std::size_t>(i % 24)] = static_cast<std::int16_t>(i % 3600);
            r.Time = i % 3600;
            r.Times = 1;
            bytes += PackDayRecord(r);
        }
        if (!PosixFiles().ReplaceAll(path, bytes))
            throw std::runtime_error("cannot write " + path);
        log.emplace(PosixFiles(), *locations, SystemClock(), SystemUserName());
        report.emplace(*log, ui, system);
        records.emplace(PosixFiles(), *locations, *report);
    }
    ~Setup()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string folder;
    UserRecord user;
    std::optional<Locations> locations;
    NullUi ui;
    SystemRecord system;
    std::optional<ErrorLog> log;
    std::optional<RecordFailureReport> report;
    std::optional<RecordFile> records;
    TodayOverlay today{{2024, 6, 15, 9, 0, 0}, {}};
};

Setup& World()
{
    static Setup setup;
    return setup;
}

void Draw(GraphPeriod period, const std::vector<std::int64_t>& values, int days = 31)
{
    const GraphGeometry g = GeometryOf(period, days);
    PixelImage image(g.width, g.height);
    DrawGraph(image, g, values, GraphKind::Bar, 1.0f, false);
    benchmark::DoNotOptimize(image);
}

// The day window's load step: the years, then the cascade down to the last day.
void BM_OpenDayWindow(benchmark::State& state)
{
    Setup& s = World();
    for (auto _ : state) {
        const auto records = ReadUnitRecords(*s.records);
        const auto years = ListRecordYears(records);
        const std::int32_t y = std::stoi(years.back());
        const auto months = ListRecordMonths(records, y);
        const std::int32_t m = std::stoi(months.back());
        const auto days = ListRecordDays(records, y, m);
        const DayRecord day = FindDayRecord(records, y, m, std::stoi(days.back()));
        Draw(GraphPeriod::Day, DayValues(day));
    }
}

void BM_OpenMonthWindow(benchmark::State& state)
{
    Setup& s = World();
    for (auto _ : state) {
        const auto records = ReadUnitRecords(*s.records);
        const std::int32_t y = std::stoi(ListRecordYears(records).back());
        const std::int32_t m = std::stoi(ListRecordMonths(records, y).back());
        const MonthTable table = GatherMonth(records, y, m, s.today);
        Draw(GraphPeriod::Month, MonthValues(table, 31));
    }
}

void BM_OpenYearWindow(benchmark::State& state)
{
    Setup& s = World();
    for (auto _ : state) {
        const auto records = ReadUnitRecords(*s.records);
        const std::int32_t y = std::stoi(ListRecordYears(records).back());
        const YearTable table = GatherYear(records, y, s.today);
        Draw(GraphPeriod::Year, YearValues(table));
    }
}

// A new month chosen in the month window: one read, the table, the picture.
void BM_ChooseMonth(benchmark::State& state)
{
    Setup& s = World();
    for (auto _ : state) {
        const auto records = ReadUnitRecords(*s.records);
        const MonthTable table = GatherMonth(records, 1990, 5, s.today);
        Draw(GraphPeriod::Month, MonthValues(table, 31));
    }
}

// The timer of each second: today's seconds laid over, the picture redrawn, no file access.
void BM_RefreshEachSecond(benchmark::State& state)
{
    Setup& s = World();
    MonthTable table = GatherMonth(ReadUnitRecords(*s.records), 2024, 6, s.today);
    for (auto _ : state) {
        ++s.today.unitToday.Time;
        RefreshToday(table, 2024, 6, s.today);
        Draw(GraphPeriod::Month, MonthValues(table, 30), 30);
    }
}

void BM_AxisLinkTyping(benchmark::State& state)
{
    AxisLink link(kMonthStandardMax, {});
    int i = 0;
    for (auto _ : state) {
        link.MaxTextChanged(std::to_string(i++ % 129600));
        benchmark::DoNotOptimize(link.ScrollValue());
    }
}

} // namespace

BENCHMARK(BM_OpenDayWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMonthWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenYearWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshEachSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AxisLinkTyping)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
