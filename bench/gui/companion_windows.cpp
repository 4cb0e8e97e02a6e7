// The windows over the companion and the diary, offscreen, on a real Registry.db: the word-list
// editor opening on 10 000 pairs, a diary keystroke through the text box (save included) and a
// month change that refills the day list.
#include "forms/companion/WordListWindow.h"
#include "forms/diary/DiaryWindow.h"
#include "platform/Clock.h"
#include "runtime/NullUi.h"
#include "runtime/OpenWindowFlags.h"
#include "storage/SqliteSettingsStore.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace kalvora;

namespace {

const std::string kDiaries = "Personal\\taro\\Diaries";

struct TempStore {
    TempStore()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kalvora-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder = pattern + "/";
        auto opened = SqliteSettingsStore::Open(folder + "Registry.db");
        if (!opened)
            throw std::runtime_error(opened.error().description);
        store = std::move(*opened);
    }
    ~TempStore()
    {
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
    std::unique_ptr<SqliteSettingsStore> store;
};

void BM_WordListWindowOpen(benchmark::State& state)
{
    TempStore temp;
    SettingValues values;
    for (int i = 0; i < 10'000; ++i)
        values.emplace_back("言葉その" + std::to_string(i), "答えその" + std::to_string(i));
    if (!temp.store->SaveValues("PiyoWords", values))
        throw std::runtime_error("fill failed");
    NullUi ui;
    OpenWindowFlags flags;
    for (auto _ : state) {
        WordListWindow window(*temp.store, ui, flags);
        window.show();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_WordListWindowOpen)->Unit(benchmark::kMillisecond);

void FillDiary(SettingsStore& store)
{
    SettingValues values;
    for (std::int32_t year = 2016; year <= 2025; ++year)
        for (std::int32_t month = 1; month <= 12; ++month)
            for (std::int32_t day = 1; day <= 28; ++day)
                values.emplace_back(DiaryKey({year, month, day}), "今日も一日ピヨと過ごした。");
    if (!store.SaveValues(kDiaries, values))
        throw std::runtime_error("fill failed");
}

void BM_DiaryWindowKeystroke(benchmark::State& state)
{
    TempStore temp;
    FillDiary(*temp.store);
    NullUi ui;
    DiaryWindow window(DiaryBook(*temp.store, kDiaries), SystemClock(), 2016, ui);
    window.show();
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("teDiary"));
    int n = 0;
    for (auto _ : state) {
        if (++n % 500 == 0)
            text->clear();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("あ"));
        QApplication::sendEvent(text, &key);
    }
}
BENCHMARK(BM_DiaryWindowKeystroke)->Unit(benchmark::kMicrosecond);

void BM_DiaryWindowMonthChange(benchmark::State& state)
{
    TempStore temp;
    FillDiary(*temp.store);
    NullUi ui;
    DiaryWindow window(DiaryBook(*temp.store, kDiaries), SystemClock(), 2016, ui);
    window.show();
    auto* month = window.findChild<QComboBox*>(QStringLiteral("cmDate_1"));
    int index = 0;
    for (auto _ : state) {
        index = (index + 1) % 12;
        month->setCurrentIndex(index);
        emit month->activated(index);
    }
}
BENCHMARK(BM_DiaryWindowMonthChange)->Unit(benchmark::kMicrosecond);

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
