#include "forms/stats/DayGraphWindow.h"
#include "forms/stats/MonthGraphWindow.h"
#include "forms/stats/YearGraphWindow.h"
#include "shell/WindowCoordinator.h"
#include "stats/Aggregation.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/RecorderFixture.h"
#include "support/qt/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kalvora::test {
namespace {

DayRecord Day(std::int32_t y, std::int32_t m, std::int32_t d, std::int16_t times,
              std::initializer_list<std::pair<int, std::int16_t>> hours)
{
    DayRecord r;
    r.Date = ClockMark{y, m, d, 0, 0, 0};
    r.Times = times;
    for (const auto& [h, s] : hours)
        r.Hour[static_cast<std::size_t>(h)] = s;
    r.Time = test::HourSum(r);
    return r;
}

class StatsWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.rec().SetCurrentUser(User("taro"));
        QDir().mkpath(QString::fromStdString(world.home / "Personal/taro"));
        // Today (2024-05-25 09:00 by the fake clock) runs ahead of its record in the file.
        Write({Day(2023, 12, 31, 1, {{22, 1200}}), Day(2024, 5, 8, 2, {{9, 1800}, {10, 3600}}),
               Day(2024, 5, 25, 1, {{8, 100}})});
        world.state().CurrentDay = Day(2024, 5, 25, 2, {{8, 100}, {9, 500}});
        world.state().CurrentSystem.DayGraphMax = 3600;
        world.state().CurrentSystem.MonthGraphMax = 86400;
        world.state().CurrentSystem.YearGraphMax = 2678400;
    }
    void Write(const std::vector<DayRecord>& records)
    {
        WriteBytes(world.PersonalFile(), PackDayRecords(records));
    }
    StatsServices Services()
    {
        return {world.rec().records, world.state(), world.clock, world.ui, windows};
    }
    template <typename T> T* Find(QWidget& window, const char* name)
    {
        T* child = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Text(QWidget& window, const char* name) { return Find<QLabel>(window, name)->text(); }

    RecorderWorld world;
    WindowCoordinator windows;
};

TEST_F(StatsWindowsTest, TheDayWindowOpensOnTheLastDateAndDrawsWhatTheReportDraws)
{
    DayGraphWindow window(Services());
    window.Load();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("日別データ - [2024/5/25]"));
    // Today: the live record, the current hour preselected.
    EXPECT_EQ(Text(window, "lDataTime"), QStringLiteral("600"));
    EXPECT_EQ(Text(window, "lHourTime"), QStringLiteral("500"));
    EXPECT_EQ(Text(window, "lPersent"), QStringLiteral("83.33"));
    EXPECT_TRUE(windows.Flags().Get(WindowFlag::DayGraph));

    const GraphGeometry g = GeometryOf(GraphPeriod::Day);
    PixelImage expected(g.width, g.height);
    DrawGraph(expected, g, DayValues(world.state().CurrentDay), GraphKind::Bar, 1.0f, false);
    EXPECT_EQ(window.Picture(), expected);

    // The tick moves on; the refresh of each second follows without reading the file.
    world.state().CurrentDay.Hour[9] = 800;
    world.state().CurrentDay.Time = 900;
    const std::size_t callsBefore = world.ui.calls.size();
    window.RefreshTick();
    EXPECT_EQ(Text(window, "lDataTime"), QStringLiteral("900"));
    EXPECT_EQ(Text(window, "lHourTime"), QStringLiteral("800"));
    EXPECT_EQ(world.ui.calls.size(), callsBefore);
    EXPECT_TRUE(window.BlinkPhase());
    window.close();
}

// A screen reader hears each value with its caption, and the live values as they change.
TEST_F(StatsWindowsTest, AScreenReaderHearsTheCaptionsAndTheValues)
{
    DayGraphWindow day(Services());
    day.Load();
    const auto name = [](QWidget& window, const char* label) {
        return test::ReaderName(*window.findChild<QLabel*>(QString::fromLatin1(label)));
    };
    EXPECT_EQ(name(day, "lDataTime"), QStringLiteral("累計 (秒)：600"));
    EXPECT_EQ(name(day, "lDataTimes"), QStringLiteral("起動 (回)：2"));
    EXPECT_EQ(name(day, "lHourTime"), QStringLiteral("時間の累計 (秒)：500"));
    EXPECT_EQ(name(day, "lPersent"), QStringLiteral("占有率 (％)：83.33"));
    world.state().CurrentDay.Hour[9] = 800;
    world.state().CurrentDay.Time = 900;
    day.RefreshTick();
    EXPECT_EQ(name(day, "lDataTime"), QStringLiteral("累計 (秒)：900"));
    EXPECT_EQ(name(day, "lHourTime"), QStringLiteral("時間の累計 (秒)：800"));
    EXPECT_EQ(name(day, "lPersent"), QStringLiteral("占有率 (％)：88.89"));
    day.close();

    MonthGraphWindow month(Services());
    month.Load();
    EXPECT_EQ(name(month, "lDays"), QStringLiteral("記録のある日数：2"));
    EXPECT_EQ(name(month, "lDayTime"), QStringLiteral("日の累計 (秒)：900"));
    EXPECT_EQ(name(month, "lPersent"), QStringLiteral("占有率 (％)：14.29"));
    month.close();

    YearGraphWindow year(Services());
    year.Load();
    EXPECT_EQ(name(year, "lMonthTime"), QStringLiteral("月の累計 (秒)：6300"));
    EXPECT_EQ(name(year, "lMonthTimes"), QStringLiteral("月の起動 (回)：4"));
    year.close();
}

TEST_F(StatsWindowsTest, PastMidnightTheDayWindowShowsTheRecordOfTheFile)
{
    DayGraphWindow window(Services());
    window.Load();
    EXPECT_EQ(Text(window, "lDataTime"), QStringLiteral("600"));
    // The day is over: its record was saved, and a new today starts at zero.
    Write({Day(2024, 5, 25, 3, {{8, 100}, {9, 500}, {23, 1000}})});
    world.clock.SetNow({2024, 5, 26, 0, 0, 5});
    world.state().CurrentDay = Day(2024, 5, 26, 0, {});
    window.RefreshTick();
    EXPECT_EQ(Text(window, "lDataTime"), QStringLiteral("1600"));
    EXPECT_EQ(Text(window, "lDataTimes"), QStringLiteral("3"));
    window.close();
}

TEST_F(StatsWindowsTest, TheLinkedBoxesClampAndTheClosingStoresTheMaximum)
{
    auto* window = new DayGraphWindow(Services());
    window->Load();
    auto* max = Find<QLineEdit>(*window, "teGraphMax");
    auto* percent = Find<QLineEdit>(*window, "teGraphPersent");
    auto* scroll = Find<QScrollBar>(*window, "HScroll");
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    percent->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), percent);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("200"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(percent->text(), QStringLiteral("150.00"));
    EXPECT_EQ(max->text(), QStringLiteral("5400"));
    EXPECT_EQ(scroll->value(), 15000);
    max->setText(QStringLiteral("9000"));
    EXPECT_EQ(max->text(), QStringLiteral("5400"));
    QTest::keyClicks(max, QStringLiteral("x."));
    EXPECT_EQ(max->text(), QStringLiteral("5400"));
    max->setText(QString());
    EXPECT_EQ(max->text(), QStringLiteral("0"));
    EXPECT_EQ(scroll->value(), 0);
    max->setText(QStringLiteral("5400"));
    window->close();
    EXPECT_EQ(world.state().CurrentSystem.DayGraphMax, 5400);
    EXPECT_FALSE(windows.Flags().Get(WindowFlag::DayGraph));
    delete window;
}

// Typed as a user types: the focus widget gets the keys, and the box is written as "0.00"
// only when the edit ends, by Enter or by the focus leaving.
TEST_F(StatsWindowsTest, ThePercentBoxIsReformattedWhenTheEditIsFinished)
{
    struct Case {
        const char* typed;
        bool enter; // otherwise Tab takes the focus away
        const char* finished;
        int scroll;
        const char* seconds;
    };
    const Case cases[] = {{"75", true, "75.00", 7500, "2700"},
                          {"200", false, "150.00", 15000, "5400"},
                          {"0", true, "0.00", 0, "0"}};
    DayGraphWindow window(Services());
    window.Load();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* percent = Find<QLineEdit>(window, "teGraphPersent");
    for (const Case& c : cases) {
        percent->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), percent) << c.typed;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        EXPECT_EQ(percent->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(Find<QScrollBar>(window, "HScroll")->value(), c.scroll) << c.typed;
        EXPECT_EQ(Find<QLineEdit>(window, "teGraphMax")->text(), QString::fromLatin1(c.seconds));
        QTest::keyClick(QApplication::focusWidget(), c.enter ? Qt::Key_Return : Qt::Key_Tab);
        EXPECT_EQ(percent->text(), QString::fromLatin1(c.finished)) << c.typed;
        EXPECT_EQ(Find<QScrollBar>(window, "HScroll")->value(), c.scroll) << c.typed;
    }
    window.close();
}

TEST_F(StatsWindowsTest, TheMonthAndYearWindowsLayTodayOver)
{
    MonthGraphWindow month(Services());
    month.Load();
    EXPECT_EQ(month.windowTitle(), QStringLiteral("月別データ - [2024/5]"));
    EXPECT_EQ(Text(month, "lDays"), QStringLiteral("2"));
    EXPECT_EQ(Text(month, "lDataTime"), QStringLiteral("6000")); // 5400 + today's live 600
    EXPECT_EQ(Find<QComboBox>(month, "cmDay")->currentText(), QStringLiteral("25"));
    EXPECT_EQ(Text(month, "lDayTime"), QStringLiteral("600"));
    EXPECT_EQ(Text(month, "lPersent"), QStringLiteral("10.00"));
    month.close();

    YearGraphWindow year(Services());
    year.Load();
    EXPECT_EQ(year.windowTitle(), QStringLiteral("年別データ - [2024]"));
    EXPECT_EQ(Text(year, "lDays"), QStringLiteral("2"));
    EXPECT_EQ(Find<QComboBox>(year, "cmMonth")->currentText(), QStringLiteral("05"));
    EXPECT_EQ(Text(year, "lMonthTime"), QStringLiteral("6000"));
    EXPECT_EQ(Text(year, "lPersent"), QStringLiteral("100.00"));
    year.close();
}

TEST_F(StatsWindowsTest, WithNoRecordTheProgressWindowIsClosed)
{
    Write({});
    for (int kind = 0; kind < 3; ++kind) {
        world.ui.calls.clear();
        std::unique_ptr<StatsGraphWindow> window;
        if (kind == 0)
            window = std::make_unique<DayGraphWindow>(Services());
        else if (kind == 1)
            window = std::make_unique<MonthGraphWindow>(Services());
        else
            window = std::make_unique<YearGraphWindow>(Services());
        window->Load();
        ASSERT_FALSE(world.ui.calls.empty());
        EXPECT_TRUE(HasLine(world.ui.calls, "CloseProgress")) << kind;
        window->close();
    }
}

// Pictures for a person to look at, with KALVORA_SHOTS set to a folder.
TEST_F(StatsWindowsTest, Screenshots)
{
    const char* folder = std::getenv("KALVORA_SHOTS");
    if (folder == nullptr || *folder == '\0')
        GTEST_SKIP() << "KALVORA_SHOTS not set";
    const QString shots = QString::fromLocal8Bit(folder);
    QDir().mkpath(shots);
    std::vector<DayRecord> records;
    for (std::int16_t d = 1; d <= 25; ++d)
        records.push_back(Day(2024, 5, d, 1,
                              {{9, static_cast<std::int16_t>(300 * (d % 7))},
                               {13, static_cast<std::int16_t>(3000 - 100 * d)},
                               {20, 1500}}));
    records.push_back(Day(2024, 1, 3, 4, {{10, 3000}}));
    Write(records);
    const auto shoot = [&](StatsGraphWindow& window, const QString& name) {
        window.Load();
        QTest::qWait(200);
        EXPECT_TRUE(window.grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png")));
        window.findChild<QAction*>(QStringLiteral("mGraphs_1"))->trigger();
        EXPECT_TRUE(
            window.grab().save(shots + QLatin1Char('/') + name + QStringLiteral("-line.png")));
        window.findChild<QScrollBar*>(QStringLiteral("HScroll"))->setValue(0);
        EXPECT_TRUE(
            window.grab().save(shots + QLatin1Char('/') + name + QStringLiteral("-notice.png")));
        window.close();
    };
    DayGraphWindow day(Services());
    shoot(day, QStringLiteral("day"));
    MonthGraphWindow month(Services());
    shoot(month, QStringLiteral("month"));
    YearGraphWindow year(Services());
    shoot(year, QStringLiteral("year"));
}

} // namespace
} // namespace kalvora::test
