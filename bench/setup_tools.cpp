#include "stats/SetupOptions.h"
#include "stats/SystemInfo.h"
#include "stats/TimeCalculator.h"
#include "users/UserSettings.h"

#include <benchmark/benchmark.h>

using namespace kalvora;

// What one keystroke in the setup dialog and the calculator costs, and the sentences of the
// system information window.
static void BM_SetupKeystroke(benchmark::State& state)
{
    SystemRecord working;
    GraphMaxEditor editor(working);
    editor.Select(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.TypeSeconds("1000"));
        benchmark::DoNotOptimize(InfoFormatPreview("\\Hou：#Min：#Sec 経過"));
        benchmark::DoNotOptimize(EditOverLapTime("-40000"));
    }
}
BENCHMARK(BM_SetupKeystroke);

static void BM_CalculatorAnswer(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CalculatorAnswer("1.5", "30", "90", CalculatorUnits{}));
}
BENCHMARK(BM_CalculatorAnswer);

static void BM_SystemInfoSentences(benchmark::State& state)
{
    GroupSystemRecord totals;
    totals.Start = {1996, 5, 18, 19, 56, 0};
    totals.StartingTimes = 32;
    totals.EndingTimes = 30;
    for (auto _ : state)
        benchmark::DoNotOptimize(DescribeUnit(totals, {2024, 1, 1, 0, 0, 0}));
}
BENCHMARK(BM_SystemInfoSentences);

// Filling the PassWord tab: no rounds of the digest.
static void BM_PasswordTabState(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordStateText(-128093379));
}
BENCHMARK(BM_PasswordTabState);

BENCHMARK_MAIN();
