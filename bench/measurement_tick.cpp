// Cost of one counted second of the tick with real files: one settings-store transaction and
// one in-place write per record file, whatever the size of the record files.
#include "platform/ActiveWindow.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/FreeSpace.h"
#include "platform/Launcher.h"
#include "platform/LockState.h"
#include "platform/SoundPlayer.h"
#include "platform/UserName.h"
#include "recorder/MeasurementTick.h"
#include "recorder/PrepareStart.h"
#include "recorder/Startup.h"
#include "runtime/NullUi.h"
#include "runtime/Recorder.h"
#include "runtime/Ui.h"
#include "storage/DayRecordCodec.h"
#include "storage/SqliteSettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace kalvora;

namespace {

class StepClock final : public Clock {
public:
    ClockMark Now() override
    {
        const std::int64_t s = m_ms / 1000;
        return ClockMark{2024,
                         5,
                         25,
                         9,
                         static_cast<std::int32_t>((s / 60) % 60),
                         static_cast<std::int32_t>(s % 60)};
    }
    int WallMillisecond() override { return static_cast<int>(m_ms % 1000); }
    std::int64_t TickCountMs() override { return 3'600'000 + m_ms; }
    void Advance(std::int64_t ms) { m_ms += ms; }

private:
    std::int64_t m_ms = 0;
};

struct Quiet final : SoundPlayer, Launcher, FreeSpaceSource, ActiveWindowSource, UserNameSource {
    void Send(const std::string&, const std::string&, const std::string&) override {}
    void PlayOnce(const std::string&) override {}
    void Beep(int) override {}
    void StartStopTimer(const std::string&, const std::string&, int) override {}
    void StopStopTimer(const std::string&) override {}
    Status Open(const std::string&) override { return {}; }
    Status OpenDocument(const std::string&) override { return {}; }
    Result<std::uint64_t> FreeBytes() override { return std::uint64_t{1} << 40; }
    std::string ActiveWindowTitle() override { return "editor"; }
    std::string UserName() override { return "taro"; }
};

// N day records ending with today, so the save finds today's record last.
void WriteRecordFile(const std::string& path, int records)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < records; ++i) {
        DayRecord r;
        r.Time = 100;
        r.Date = i + 1 == records ? ClockMark{2024, 5, 25, 9, 0, 0}
                                  : ClockMark{1900 + i / 365, 1, 1 + i % 28, 0, 0, 0};
        const std::string bytes = PackDayRecord(r);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

void CountedSecond(benchmark::State& bench, bool groupMember)
{
    const int records = static_cast<int>(bench.range(0));
    char pattern[] = "/tmp/kalvora-bench-XXXXXX";
    const std::string home = std::string(mkdtemp(pattern)) + "/";
    WriteRecordFile(home + "Personal/taro/Kalvo.KVD", records);
    if (groupMember)
        WriteRecordFile(home + "Group/Team/Kalvo.KVD", records);

    auto store = SqliteSettingsStore::Open(home + "Registry.db");
    StepClock clock;
    NullUi ui;
    Quiet quiet;
    const RecorderServices services{clock, PosixFiles(), **store, ui,   quiet,
                                    quiet, quiet,        quiet,   quiet};
    auto recorder = std::make_unique<Recorder>(home, services);
    MeasurementHost* host = nullptr;
    struct NoHost final : MeasurementHost {
        void ResetTrayIcon() override {}
        void RemoveTrayIcon() override {}
        void StartTimer() override {}
        void StopTimer() override {}
    } noHost;
    host = &noHost;
    PrepareStart(*recorder);
    if (groupMember) {
        recorder->state.CurrentUser.AccessMode = 2;
        recorder->state.CurrentUser.GroupName = "Team";
        recorder->locations.Follow(recorder->state.CurrentUser);
        (void)recorder->users.SaveUser(recorder->state.CurrentUser);
    }
    StartMeasurement(*recorder, *host, false);
    NoLockState unlocked;
    MeasurementTick tick(
        recorder->state, recorder->locations, recorder->registry, recorder->records,
        TickServices{clock, ui, **store, quiet, quiet, quiet, quiet, recorder->log, unlocked});
    for (auto _ : bench) {
        clock.Advance(1000); // every event is a new wall-clock second: all of it counts
        benchmark::DoNotOptimize(tick.OnTimer());
    }
    recorder.reset();
    std::filesystem::remove_all(home);
}

void BM_CountedSecondPersonal(benchmark::State& bench)
{
    CountedSecond(bench, false);
}

void BM_CountedSecondGroupMember(benchmark::State& bench)
{
    CountedSecond(bench, true);
}

} // namespace

BENCHMARK(BM_CountedSecondPersonal)->Arg(1)->Arg(3650)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountedSecondGroupMember)
    ->Arg(1)
    ->Arg(3650)
    ->Arg(32767)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
