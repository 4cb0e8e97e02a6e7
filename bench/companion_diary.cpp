// The companion and the diary on a real Registry.db: a keystroke of the diary with its save, a
// month change with its marks, one talk line and the word list as the editor opens it.
#include "companion/TalkEngine.h"
#include "companion/WordList.h"
#include "diary/DiaryPage.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/UserName.h"
#include "runtime/NullUi.h"
#include "storage/ErrorLog.h"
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

const std::string kDiaries = "Personal\\taro\\Diaries";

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

// Ten years of a diary written every day.
void FillDiary(SettingsStore& store)
{
    SettingValues values;
    for (std::int32_t year = 2016; year <= 2025; ++year)
        for (std::int32_t month = 1; month <= 12; ++month)
            for (std::int32_t day = 1; day <= 28; ++day)
                values.emplace_back(DiaryKey({year, month, day}),
                                    "今日も一日ピヨと過ごした。\r\n明日も晴れるといい。");
    if (!store.SaveValues(kDiaries, values))
        throw std::runtime_error("fill failed");
}

void FillWords(SettingsStore& store, int count)
{
    SettingValues values;
    for (int i = 0; i < count; ++i)
        values.emplace_back("言葉その" + std::to_string(i), "答えその" + std::to_string(i));
    if (!store.SaveValues(WordList::kSection, values))
        throw std::runtime_error("fill failed");
}

void BM_DiaryKeystroke(benchmark::State& state)
{
    TempStore temp;
    FillDiary(temp.Store());
    DiaryPage page(DiaryBook(temp.Store(), kDiaries), SystemClock(), 2016);
    if (!page.Open()) {
        state.SkipWithError("open failed");
        return;
    }
    std::string text = "日記";
    for (auto _ : state) {
        text += "あ";
        if (text.size() > 3000)
            text = "日記";
        if (!page.Edit(text)) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_DiaryKeystroke)->Unit(benchmark::kMicrosecond);

void BM_DiaryMonthChange(benchmark::State& state)
{
    TempStore temp;
    FillDiary(temp.Store());
    DiaryPage page(DiaryBook(temp.Store(), kDiaries), SystemClock(), 2016);
    if (!page.Open() || !page.ChooseYear(5)) {
        state.SkipWithError("open failed");
        return;
    }
    int month = 0;
    for (auto _ : state) {
        month = (month + 1) % 12;
        if (!page.ChooseMonth(month)) {
            state.SkipWithError("month failed");
            break;
        }
    }
}
BENCHMARK(BM_DiaryMonthChange)->Unit(benchmark::kMicrosecond);

class NoUserName final : public UserNameSource {
public:
    std::string UserName() override { return "taro"; }
};

void BM_TalkLine(benchmark::State& state)
{
    TempStore temp;
    FillWords(temp.Store(), 10'000);
    UserRecord user;
    user.Name = "taro";
    const Locations locations(temp.Folder(), user);
    const RegistryRecords registry(temp.Store(), locations);
    NoUserName userName;
    ErrorLog log(PosixFiles(), locations, SystemClock(), userName);
    NullUi ui;
    const WordList words(temp.Store());
    SystemRecord system;
    system.MSGAI = false;
    TalkEngine engine({words, system, registry, log, ui}, {});
    int i = 0;
    for (auto _ : state) {
        // Every other line is learned; the rest falls through every rule.
        const std::string said =
            (i % 2 == 0 ? "言葉その" : "知らない") + std::to_string(i % 10'000);
        benchmark::DoNotOptimize(engine.Enter(said));
        ++i;
    }
}
BENCHMARK(BM_TalkLine)->Unit(benchmark::kMicrosecond);

void BM_WordListOpen(benchmark::State& state)
{
    TempStore temp;
    FillWords(temp.Store(), static_cast<int>(state.range(0)));
    WordListEditor editor(temp.Store());
    for (auto _ : state)
        if (!editor.Open()) {
            state.SkipWithError("open failed");
            break;
        }
}
BENCHMARK(BM_WordListOpen)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
