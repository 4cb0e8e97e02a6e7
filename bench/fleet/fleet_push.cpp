// Pushes against the real server that fleet_bench.sh starts: the first push of a whole history
// (connection, local read and transaction) and one changed day after connecting.
//   KALVORA_BENCH_CONNINFO  a machine role's CONNINFO
//   KALVORA_BENCH_HOME      a program folder connected as that machine, with its records
#include "ctl/FleetLocal.h"
#include "ctl/FleetPush.h"
#include "ctl/Pq.h"
#include "storage/DayRecord.h"
#include "storage/SqliteSettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

using namespace kalvora;
using namespace kalvora::ctl;

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        throw std::runtime_error(std::string(name) +
                                 " is not set (run bench/fleet/fleet_bench.sh)");
    return value;
}

FleetData Gather(const std::string& home)
{
    auto store = SqliteSettingsStore::OpenReadOnly(home + "Registry.db");
    if (!store)
        throw std::runtime_error(store.error().description);
    auto data = GatherFleetData(home, **store);
    if (!data)
        throw std::runtime_error(data.error().description);
    return *data;
}

pq::Connection Connect()
{
    auto conn = pq::Connection::Open(Env("KALVORA_BENCH_CONNINFO"));
    if (!conn)
        throw std::runtime_error(conn.error().message);
    return std::move(*conn);
}

void FirstPush(benchmark::State& state)
{
    const std::string home = Env("KALVORA_BENCH_HOME");
    auto id = ThisMachineId();
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            pq::Connection conn = Connect();
            (void)conn.Exec("DELETE FROM kalvora.days WHERE machine_id = $1", {*id});
        }
        state.ResumeTiming();
        pq::Connection conn = Connect();
        const FleetData data = Gather(home);
        FleetLedger next;
        auto pushed = PushFleetData(conn, *id, data, std::nullopt, true, next);
        if (!pushed)
            state.SkipWithError(pushed.error().c_str());
        rows = data.days.size();
    }
    state.counters["records"] = static_cast<double>(rows);
}
BENCHMARK(FirstPush)->Unit(benchmark::kMillisecond)->Iterations(5);

// With the read of the folder (as `kalvoctl fleet push` does before it connects) or without.
void OneChangedDay(benchmark::State& state)
{
    const bool withRead = state.range(0) != 0;
    const std::string home = Env("KALVORA_BENCH_HOME");
    auto id = ThisMachineId();
    pq::Connection conn = Connect();
    FleetData data = Gather(home);
    FleetLedger ledger;
    if (auto pushed = PushFleetData(conn, *id, data, std::nullopt, true, ledger); !pushed)
        throw std::runtime_error(pushed.error());
    std::size_t n = 0;
    const std::string file = home + "Personal/Taro/Kalvo.KVD";
    for (auto _ : state) {
        const std::size_t i = (n++ * 7919) % 8191;
        if (withRead) {
            // The day changes in the file, as the recorder writes it.
            state.PauseTiming();
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekg(static_cast<std::streamoff>(i * kDayRecordSize));
            std::int32_t time = 0;
            f.read(reinterpret_cast<char*>(&time), sizeof time);
            ++time;
            f.seekp(static_cast<std::streamoff>(i * kDayRecordSize));
            f.write(reinterpret_cast<const char*>(&time), sizeof time);
            f.close();
            state.ResumeTiming();
            data = Gather(home);
        } else {
            data.days[i].seconds += 1;
        }
        FleetLedger next;
        auto pushed = PushFleetData(conn, *id, data, ledger, true, next);
        if (!pushed || pushed->sent != 1)
            state.SkipWithError("the push did not send exactly one day");
        ledger = std::move(next);
    }
}
BENCHMARK(OneChangedDay)->Arg(0)->Arg(1)->ArgNames({"read"})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
