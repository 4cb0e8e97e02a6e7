// The tick writes the program-wide, personal and unit records every second, each in one
// transaction; these measure one such write on a real Registry.db.
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/SqliteSettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace kalvora;

namespace {

class TempStore {
public:
    TempStore()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kalvora-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_folder = pattern + "/";
        auto opened = SqliteSettingsStore::Open(m_folder + "Registry.db");
        if (!opened)
            throw std::runtime_error(opened.error().description);
        m_store = std::move(*opened);
    }
    ~TempStore()
    {
        m_store.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    SqliteSettingsStore& Store() { return *m_store; }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::unique_ptr<SqliteSettingsStore> m_store;
};

// The second's update of a running tick: the totals change, everything else is rewritten.
void BM_WriteSystem(benchmark::State& state)
{
    TempStore temp;
    UserRecord user;
    user.Name = "taro";
    const Locations locations(temp.Folder(), user);
    const RegistryRecords records(temp.Store(), locations);
    SystemRecord record;
    record.ActivedApplication = "無題 - メモ帳";
    for (auto _ : state) {
        ++record.Time;
        record.Last.Second = record.Time % 60;
        if (auto written = records.WriteSystem(record); !written) {
            state.SkipWithError(written.error().description.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 34);
}
BENCHMARK(BM_WriteSystem)->Unit(benchmark::kMicrosecond);

void BM_ReadSystem(benchmark::State& state)
{
    TempStore temp;
    UserRecord user;
    user.Name = "taro";
    const Locations locations(temp.Folder(), user);
    const RegistryRecords records(temp.Store(), locations);
    if (!records.WriteSystem(SystemRecord{})) {
        state.SkipWithError("write failed");
        return;
    }
    for (auto _ : state) {
        auto read = records.ReadSystem();
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadSystem)->Unit(benchmark::kMicrosecond);

// Raw store cost of one transaction of 56 keys (the three records of a tick together).
void BM_SaveValues56(benchmark::State& state)
{
    TempStore temp;
    SettingValues values;
    for (int i = 0; i < 56; ++i)
        values.emplace_back("Key" + std::to_string(i), std::to_string(i));
    std::int64_t n = 0;
    for (auto _ : state) {
        values[0].second = std::to_string(++n);
        if (auto saved = temp.Store().SaveValues("Personal\\taro\\System", values); !saved) {
            state.SkipWithError(saved.error().description.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 56);
}
BENCHMARK(BM_SaveValues56)->Unit(benchmark::kMicrosecond);

// The same when every key changes: the cost of a whole record actually written, as at a
// start, a normal end or the first second of a run (the store skips unchanged keys).
void BM_SaveValues56AllChanged(benchmark::State& state)
{
    TempStore temp;
    SettingValues values;
    for (int i = 0; i < 56; ++i)
        values.emplace_back("Key" + std::to_string(i), std::string());
    std::int64_t n = 0;
    for (auto _ : state) {
        ++n;
        for (auto& [key, value] : values)
            value = std::to_string(n);
        if (auto saved = temp.Store().SaveValues("Personal\\taro\\System", values); !saved) {
            state.SkipWithError(saved.error().description.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 56);
}
BENCHMARK(BM_SaveValues56AllChanged)->Unit(benchmark::kMicrosecond);

// A whole diary section of 32 767 entries saved at once, as a user restore does; the two
// sections take turns so every save is a new layout and every key is written.
void BM_SaveSections32767(benchmark::State& state)
{
    TempStore temp;
    SettingValues values;
    for (int i = 0; i < 32767; ++i)
        values.emplace_back("1940/1/" + std::to_string(i), std::string());
    std::int64_t n = 0;
    for (auto _ : state) {
        ++n;
        for (auto& [key, value] : values)
            value = std::to_string(n);
        const std::string section =
            n % 2 == 0 ? "Personal\\taro\\Diaries" : "Personal\\hana\\Diaries";
        if (auto saved = temp.Store().SaveSections({{section, values}}); !saved) {
            state.SkipWithError(saved.error().description.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 32767);
}
BENCHMARK(BM_SaveSections32767)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
