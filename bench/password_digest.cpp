// One password digest: what 決定 of the password window and every save of a record with a clear
// legacy password cost, and what one guess costs somebody who has the file.
#include "base/PasswordDigest.h"

#include <benchmark/benchmark.h>

using namespace kalvora;

namespace {

void BM_DigestPassword(benchmark::State& state)
{
    std::int32_t number = 12345678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DigestPassword(number, PasswordKind::User));
        number = (number + 1) % (kMaxPasswordNumber + 1);
    }
}
BENCHMARK(BM_DigestPassword)->Unit(benchmark::kMillisecond);

// A digest stored, the entry compared: one digest plus the constant-time compare.
void BM_PasswordMatchesDigest(benchmark::State& state)
{
    const std::int32_t stored = DigestPassword(12345678, PasswordKind::User);
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordMatches(stored, 12345678, PasswordKind::User));
}
BENCHMARK(BM_PasswordMatchesDigest)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
