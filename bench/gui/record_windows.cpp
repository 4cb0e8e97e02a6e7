// The record windows offscreen on 32 767 records in a real file: the record check's lines
// appended to the message window as the System Edit window runs it (each record failing, so
// two lines a record), the record-edit page filling its list, and the progress bar's repaints
// during a merge.
#include "forms/records/SysEditWindow.h"
#include "platform/ActiveWindow.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/FreeSpace.h"
#include "platform/Launcher.h"
#include "platform/SoundPlayer.h"
#include "platform/UserName.h"
#include "recorder/PrepareStart.h"
#include "records/RecordMaintenance.h"
#include "runtime/Recorder.h"
#include "shell/QtUi.h"
#include "shell/WindowCoordinator.h"
#include "storage/DayRecordCodec.h"
#include "storage/SqliteSettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

using namespace kalvora;

namespace {

constexpr int kRecords = 32767;

struct Quiet final : Clock,
                     SoundPlayer,
                     Launcher,
                     FreeSpaceSource,
                     ActiveWindowSource,
                     UserNameSource {
    ClockMark Now() override { return {2024, 5, 25, 9, 0, 0}; }
    int WallMillisecond() override { return 0; }
    std::int64_t TickCountMs() override { return 3'600'000; }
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

// A program folder with taro's record file of `failing` records whose day total is 0 (each
// gives a rule line and "ログへ切り捨てます。") or sound ones.
struct World {
    explicit World(bool failing)
    {
        char pattern[] = "/tmp/kalvora-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        home = std::string(pattern) + "/";
        auto opened = SqliteSettingsStore::Open(home + "Registry.db");
        if (!opened)
            throw std::runtime_error(opened.error().description);
        store = std::move(*opened);
        ui = std::make_unique<QtUi>(
            flags, [this]() -> const SystemRecord& { return system; }, JournalSink{});
        recorder =
            std::make_unique<Recorder>(home, RecorderServices{quiet, PosixFiles(), *store, *ui,
                                                              quiet, quiet, quiet, quiet, quiet});
        PrepareStart(*recorder);
        system.CloseMSG = false;
        file = recorder->locations.DataPath("Kalvo.KVD", MeasureKind::Personal);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        WriteFile(failing);
    }
    // One record a day, every fourth day twice.
    void WriteFile(bool failing) const
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < kRecords; ++i) {
            DayRecord r;
            const int day = i - i / 4;
            r.Date = {1930 + day / 336, 1 + day / 28 % 12, 1 + day % 28, 9, 0, 0};
            r.Hour[9] = failing ? 0 : 100;
            r.Time = r.Hour[9];
            r.Times = 1;
            out << PackDayRecord(r);
        }
    }
    ~World()
    {
        ui.reset();
        recorder.reset();
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    RecordTools Tools() { return RecordTools{PosixFiles(), *ui, recorder->log}; }

    std::string home;
    std::string file;
    Quiet quiet;
    OpenWindowFlags flags;
    SystemRecord system;
    std::unique_ptr<SqliteSettingsStore> store;
    std::unique_ptr<QtUi> ui;
    std::unique_ptr<Recorder> recorder;
};

// The trial check, as the window runs it, and the message window painted once it is done.
// With argument 1 every line also goes to a journal on /dev/null, as kalvo's standard output.
void BM_CheckLinesToMessageWindow(benchmark::State& state)
{
    World world(true);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    Journal journal(null);
    JournalSink sink;
    if (state.range(0) == 1)
        sink = [&journal](std::string_view line) { journal.Write(line); };
    world.ui = std::make_unique<QtUi>(
        world.flags, [&world]() -> const SystemRecord& { return world.system; }, sink);
    for (auto _ : state) {
        auto errors = CheckRecordFile(world.Tools(), world.file, true);
        if (!errors || *errors != kRecords)
            throw std::runtime_error("the check did not fail every record");
        QApplication::processEvents();
        state.PauseTiming();
        // A fresh window for the next run, as after the user closed it.
        world.ui.reset();
        world.ui = std::make_unique<QtUi>(
            world.flags, [&world]() -> const SystemRecord& { return world.system; }, sink);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    world.ui.reset();
    ::close(null);
    state.counters["lines"] = 2.0 * kRecords + 2;
}
BENCHMARK(BM_CheckLinesToMessageWindow)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The tab レコードエディット chosen: the list filled with every record and the last one loaded.
void BM_EditPageLoad(benchmark::State& state)
{
    World world(false);
    WindowCoordinator windows(*world.ui);
    Recorder& r = *world.recorder;
    SysEditWindow window(SysEditServices{r.state, PosixFiles(), r.locations, r.records, r.registry,
                                         r.log, *world.ui, windows, nullptr});
    window.show();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("TStrip"));
    QApplication::processEvents();
    for (auto _ : state) {
        tabs->setCurrentIndex(1);
        QApplication::processEvents();
        state.PauseTiming();
        tabs->setCurrentIndex(0);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditPageLoad)->Unit(benchmark::kMillisecond);

// Counts the paints of the progress window: each pass paints the window's own background
// first, whichever of its labels and bars it then paints.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QStringLiteral("fProcess"))
            ++paints;
        return false;
    }
};

// A merge in the progress window, as System Edit runs it: how often the window is painted
// while the operation holds the event loop (not once per record).
void BM_MergeProgressRepaints(benchmark::State& state)
{
    World world(false);
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    double elapsedMs = 0;
    int paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.WriteFile(false);
        state.ResumeTiming();
        // Shown and painted once, as when the window is up before the operation starts.
        world.ui->ShowProgress("fSysEdit", "レコードの整合");
        QApplication::processEvents();
        const int before = counter.paints;
        QElapsedTimer timer;
        timer.start();
        if (!MergeRecords(world.Tools(), world.file))
            throw std::runtime_error("merge failed");
        elapsedMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        paints += counter.paints - before;
        world.ui->CloseProgress();
        QApplication::processEvents();
    }
    qApp->removeEventFilter(&counter);
    const auto runs = static_cast<double>(state.iterations());
    state.counters["paints_during"] = paints / runs;
    state.counters["ms_during"] = elapsedMs / runs;
}
BENCHMARK(BM_MergeProgressRepaints)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
