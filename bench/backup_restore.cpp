#include "backup/BackupSet.h"
#include "backup/SystemRestore.h"
#include "backup/UserRestore.h"
#include "platform/FileSystem.h"
#include "records/RecordMaintenance.h"
#include "runtime/NullUi.h"
#include "storage/IniRecords.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/SqliteSettingsStore.h"
#include "storage/UserFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kalvora;

namespace {

const ClockMark kToday{2026, 12, 20, 9, 0, 0};

// A program folder with `users` users u0, u1, ... in the group "g", each with `days` records
// and as many diary entries, and one daily copy of u0.
struct Folder {
    Folder(int users, int days)
    {
        char pattern[] = "/tmp/kalvora-bench-XXXXXX";
        home = std::string(::mkdtemp(pattern)) + "/";
        store = std::move(*SqliteSettingsStore::Open(home + "Registry.db"));
        locations = std::make_unique<Locations>(home);
        locations->MakeFolders(PosixFiles());
        UserFiles files(PosixFiles(), *locations);
        GroupRecord group;
        group.GroupName = "g";
        (void)files.WriteGroup(group);
        std::filesystem::create_directories(home + "Group/g");
        std::vector<DayRecord> records(static_cast<std::size_t>(days));
        SettingValues diary;
        for (int i = 0; i < days; ++i) {
            DayRecord& r = records[static_cast<std::size_t>(i)];
            r.Date = {1940 + i / 372, 1 + i / 31 % 12, 1 + i % 31, 9, 0, 0};
            r.Hour[9] = 60;
            r.Time = 60;
            r.Times = 1;
            diary.emplace_back(std::to_string(r.Date.Year) + "/" + std::to_string(r.Date.Month) +
                                   "/" + std::to_string(r.Date.Day),
                               "今日の日記\r\n二行目");
        }
        // One transaction for every section: SaveValues compares every key with every other.
        std::vector<std::pair<std::string, SettingValues>> sections;
        for (int u = 0; u < users; ++u) {
            const std::string user = "u" + std::to_string(u);
            UserRecord record;
            record.Name = user;
            record.AccessMode = 2;
            record.GroupName = "g";
            (void)files.WriteUser(record);
            std::filesystem::create_directories(home + "Personal/" + user);
            SystemRecord totals;
            totals.Time = 60 * days;
            sections.emplace_back("Personal\\" + user + "\\System",
                                  RegistryRecords::SystemValues(totals));
            sections.emplace_back("Personal\\" + user + "\\Diaries", diary);
            (void)StoreRecords(PosixFiles(), home + "Personal/" + user + "/Kalvo.KVD", records);
        }
        std::vector<SectionValues> parts;
        for (const auto& [section, values] : sections)
            parts.push_back({section, values});
        (void)store->ReplaceEverything(parts);
        // The unit: every member's days in one file, one record per date.
        std::vector<DayRecord> unit = records;
        for (DayRecord& r : unit) {
            r.Time *= users;
            r.Hour[9] = static_cast<std::int16_t>(r.Hour[9] * std::min(users, 500));
        }
        (void)StoreRecords(PosixFiles(), home + "Group/g/Kalvo.KVD", unit);
        (void)StoreRecords(PosixFiles(), home + "Personal/u0/2026／12／01.KV_", records);
        (void)WriteSystemIni(PosixFiles(), home, SystemRecord{},
                             home + "Personal/u0/2026／12／01.sy_");
    }
    ~Folder() { std::filesystem::remove_all(home); }

    // The store a restore writes into, by the third argument: 0 as it is, 1 emptied, 2 the new
    // store of a new installation, as on a machine the set is brought to.
    void PrepareStore(benchmark::State& state)
    {
        if (state.range(2) == 1 && !store->DeleteValues())
            state.SkipWithError("emptying the store failed");
        if (state.range(2) != 2)
            return;
        store.reset();
        for (const char* end : {"", "-wal", "-shm"})
            std::filesystem::remove(home + "Registry.db" + end);
        store = std::move(*SqliteSettingsStore::Open(home + "Registry.db"));
    }

    BackupServices Services() { return {PosixFiles(), *store, *locations, ui}; }

    std::string home;
    NullUi ui;
    std::unique_ptr<SqliteSettingsStore> store;
    std::unique_ptr<Locations> locations;
};

void SystemBackupBench(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto s = folder.Services();
    for (auto _ : state) {
        if (!SystemBackup(s, kToday, "u0"))
            state.SkipWithError("backup failed");
    }
}

// Over the store the set was taken from (the settings write changes only what differs), or
// into an emptied or a new store (every row is written), by the third argument.
void SystemRestoreBench(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (auto s = folder.Services(); !SystemBackup(s, kToday, "u0"))
        state.SkipWithError("backup failed");
    for (auto _ : state) {
        state.PauseTiming();
        folder.PrepareStore(state);
        state.ResumeTiming();
        auto s = folder.Services();
        if (!SystemRestore(s))
            state.SkipWithError("restore failed");
    }
}

// The restore's parts apart, as counters in seconds: reading and checking the set, the copy of
// the settings kept for going back, and the one transaction that writes every setting; the
// third argument as above.
void SystemRestorePartsBench(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (auto s = folder.Services(); !SystemBackup(s, kToday, "u0"))
        state.SkipWithError("backup failed");
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        folder.PrepareStore(state);
        state.ResumeTiming();
        auto s = folder.Services();
        auto start = Clock::now();
        auto set = CheckBackup(s);
        state.counters["check"] = seconds(start);
        if (!set) {
            state.SkipWithError("check failed");
            break;
        }
        std::filesystem::remove(folder.home + "Copy.db");
        start = Clock::now();
        if (!folder.store->SaveCopy(folder.home + "Copy.db"))
            state.SkipWithError("copy failed");
        state.counters["copy"] = seconds(start);
        std::vector<SectionValues> parts;
        for (const auto& [section, values] : set->sections)
            parts.push_back({section, values});
        start = Clock::now();
        if (!folder.store->ReplaceEverything(parts))
            state.SkipWithError("settings write failed");
        state.counters["settings"] = seconds(start);
    }
}

void UserRestoreBench(benchmark::State& state)
{
    Folder folder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto s = folder.Services();
    UserRecord user;
    user.Name = "u0";
    user.AccessMode = 2;
    user.GroupName = "g";
    for (auto _ : state) {
        if (!UserRestore(s, user, "2026／12／01"))
            state.SkipWithError("user restore failed");
    }
}

} // namespace

// The design's sizes: 100 users of 32 767 days and diary entries. A smaller set for a quick run.
BENCHMARK(SystemBackupBench)
    ->Args({10, 3000})
    ->Args({10, 32767})
    ->Args({100, 32767})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(SystemRestoreBench)
    ->Args({10, 3000, 0})
    ->Args({10, 32767, 0})
    ->Args({100, 32767, 0})
    ->Args({100, 32767, 1})
    ->Args({100, 32767, 2})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(SystemRestorePartsBench)
    ->Args({10, 32767, 0})
    ->Args({100, 32767, 0})
    ->Args({100, 32767, 1})
    ->Args({100, 32767, 2})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(UserRestoreBench)->Args({2, 32767})->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
