#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/UserName.h"
#include "records/RecordMaintenance.h"
#include "runtime/NullUi.h"
#include "storage/ErrorLog.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/SqliteSettingsStore.h"
#include "storage/UserFiles.h"
#include "users/GroupAdmin.h"
#include "users/Membership.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kalvora;

namespace {

class BenchName final : public UserNameSource {
public:
    std::string UserName() override { return "u0"; }
};

// A program folder on disk with `users` personal users u0, u1, ..., each with `days` records.
struct Folder {
    Folder(int users, int days)
    {
        char pattern[] = "/tmp/kalvora-bench-XXXXXX";
        home = std::string(::mkdtemp(pattern)) + "/";
        store = std::move(*SqliteSettingsStore::Open(home + "Registry.db"));
        locations = std::make_unique<Locations>(home);
        files = std::make_unique<UserFiles>(PosixFiles(), *locations);
        registry = std::make_unique<RegistryRecords>(*store, *locations);
        log = std::make_unique<ErrorLog>(PosixFiles(), *locations, SystemClock(), name);
        locations->MakeFolders(PosixFiles());
        for (int u = 0; u < users; ++u) {
            const std::string user = "u" + std::to_string(u);
            UserRecord record;
            record.Name = user;
            (void)files->SaveUser(record);
            std::filesystem::create_directories(home + "Personal/" + user);
            std::vector<DayRecord> records(static_cast<std::size_t>(days));
            SystemRecord totals;
            for (int i = 0; i < days; ++i) {
                DayRecord& r = records[static_cast<std::size_t>(i)];
                r.Date = {1940 + i / 372, 1 + i / 31 % 12, 1 + i % 31, 9, 0, 0};
                r.Hour[9] = 60;
                r.Time = 60;
                r.Times = 1;
                totals.Time += 60;
            }
            (void)registry->WriteSystem(totals, user);
            (void)StoreRecords(PosixFiles(), home + "Personal/" + user + "/Kalvo.KVD", records);
        }
    }
    ~Folder() { std::filesystem::remove_all(home); }

    GroupServices Services()
    {
        return {*files, *registry, *store, *locations, PosixFiles(), ui, *log};
    }

    std::string home;
    BenchName name;
    NullUi ui;
    std::unique_ptr<SqliteSettingsStore> store;
    std::unique_ptr<Locations> locations;
    std::unique_ptr<UserFiles> files;
    std::unique_ptr<RegistryRecords> registry;
    std::unique_ptr<ErrorLog> log;
};

NewGroup Group(const std::string& name)
{
    NewGroup g;
    g.name = name;
    return g;
}

// u1 with 32 767 days joins the group u0 made with its own 32 767 days, and leaves again.
void JoinAndLeave(benchmark::State& state)
{
    Folder folder(2, 32767);
    GroupServices s = folder.Services();
    (void)CreateGroup(s, "u0", Group("G"), {2024, 1, 1, 0, 0, 0});
    for (auto _ : state) {
        if (!UniteUser(s, "u1", {"G", std::nullopt}))
            state.SkipWithError("join failed");
        state.PauseTiming();
        (void)SeparateUser(s, "u1");
        state.ResumeTiming();
    }
}
BENCHMARK(JoinAndLeave)->Unit(benchmark::kMillisecond);

// With 100 users in Users.sys and the members' histories of a year each.
void CreateRenameDelete(benchmark::State& state)
{
    Folder folder(100, 365);
    GroupServices s = folder.Services();
    for (auto _ : state) {
        if (!CreateGroup(s, "u0", Group("G"), {2024, 1, 1, 0, 0, 0}))
            state.SkipWithError("create failed");
        state.PauseTiming();
        for (int u = 1; u < 64; ++u)
            (void)UniteUser(s, "u" + std::to_string(u), {"G", std::nullopt});
        state.ResumeTiming();
        if (!RenameGroup(s, "G", "H"))
            state.SkipWithError("rename failed");
        if (!BreakUpGroup(s, "H"))
            state.SkipWithError("break-up failed");
    }
}
BENCHMARK(CreateRenameDelete)->Unit(benchmark::kMillisecond);

void Create(benchmark::State& state)
{
    Folder folder(100, 365);
    GroupServices s = folder.Services();
    for (auto _ : state) {
        if (!CreateGroup(s, "u0", Group("G"), {2024, 1, 1, 0, 0, 0}))
            state.SkipWithError("create failed");
        state.PauseTiming();
        (void)SeparateUser(s, "u0");
        state.ResumeTiming();
    }
}
BENCHMARK(Create)->Unit(benchmark::kMillisecond);

void RenameWith64Members(benchmark::State& state)
{
    Folder folder(100, 30);
    GroupServices s = folder.Services();
    (void)CreateGroup(s, "u0", Group("G"), {2024, 1, 1, 0, 0, 0});
    for (int u = 1; u < 64; ++u)
        (void)UniteUser(s, "u" + std::to_string(u), {"G", std::nullopt});
    bool there = true;
    for (auto _ : state) {
        if (!RenameGroup(s, there ? "G" : "H", there ? "H" : "G"))
            state.SkipWithError("rename failed");
        there = !there;
    }
}
BENCHMARK(RenameWith64Members)->Unit(benchmark::kMillisecond);

void DeleteEmptyGroup(benchmark::State& state)
{
    Folder folder(100, 365);
    GroupServices s = folder.Services();
    for (auto _ : state) {
        state.PauseTiming();
        (void)CreateGroup(s, "u0", Group("G"), {2024, 1, 1, 0, 0, 0});
        GroupRecord g = *s.users.GetGroup("G");
        g.AutoDelete = false;
        (void)SaveGroupSettings(s, g);
        (void)BreakUpGroup(s, "G");
        state.ResumeTiming();
        if (!DeleteGroup(s, "G"))
            state.SkipWithError("delete failed");
    }
}
BENCHMARK(DeleteEmptyGroup)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
