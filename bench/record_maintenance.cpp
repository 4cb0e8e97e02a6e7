#include "records/RecordOperations.h"

#include <benchmark/benchmark.h>

#include <random>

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

} // namespace

BENCHMARK(Merge)->Unit(benchmark::kMillisecond);
BENCHMARK(Sort)->Unit(benchmark::kMillisecond);
BENCHMARK(Dispose)->Unit(benchmark::kMillisecond);
BENCHMARK(Check)->Unit(benchmark::kMillisecond);
BENCHMARK(Recompute)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
