#include "platform/FileSystem.h"
#include "records/RecordMaintenance.h"
#include "records/RecordOperations.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

using namespace kalvora;

namespace {

// 32 767 records, a quarter of them duplicate dates, in no order.
std::vector<DayRecord> History()
{
    std::mt19937 random(7);
    std::vector<DayRecord> records(32767);
    for (std::size_t i = 0; i < records.size(); ++i) {
        DayRecord& r = records[i];
        const auto day = static_cast<std::int32_t>(random() % 24000);
        r.Date = {1990 + day / 372, 1 + day / 31 % 12, 1 + day % 31, 9, 0, 0};
        r.Hour[9] = static_cast<std::int16_t>(random() % 3600);
        r.Time = r.Hour[9];
        r.Times = 1;
    }
    return records;
}

void Merge(benchmark::State& state)
{
    const auto records = History();
    for (auto _ : state)
        benchmark::DoNotOptimize(MergeDays(records));
}
void Sort(benchmark::State& state)
{
    const auto records = History();
    for (auto _ : state)
        benchmark::DoNotOptimize(SortedRecords(records));
}
void Dispose(benchmark::State& state)
{
    const auto records = History();
    for (auto _ : state)
        benchmark::DoNotOptimize(DisposedRecords(records));
}
void Check(benchmark::State& state)
{
    const auto records = History();
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckRecords(records));
}
void Recompute(benchmark::State& state)
{
    const auto records = History();
    for (auto _ : state)
        benchmark::DoNotOptimize(SumRecords(records));
}

// The file's part of every operation: one read of the whole file, and the rewrite through a
// fresh temporary file, flushed and renamed over it.
struct RealFile {
    RealFile()
    {
        char pattern[] = "/tmp/kalvora-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        path = folder + "/Kalvo.KVD";
        if (!StoreRecords(PosixFiles(), path, History()))
            throw std::runtime_error("could not write the records");
    }
    ~RealFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder, path;
};

void FileRead(benchmark::State& state)
{
    RealFile file;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadRecords(PosixFiles(), file.path));
}
void FileWrite(benchmark::State& state)
{
    RealFile file;
    const auto records = History();
    for (auto _ : state) {
        if (!StoreRecords(PosixFiles(), file.path, records))
            throw std::runtime_error("write failed");
    }
}

} // namespace

BENCHMARK(FileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(FileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(Merge)->Unit(benchmark::kMillisecond);
BENCHMARK(Sort)->Unit(benchmark::kMillisecond);
BENCHMARK(Dispose)->Unit(benchmark::kMillisecond);
BENCHMARK(Check)->Unit(benchmark::kMillisecond);
BENCHMARK(Recompute)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
