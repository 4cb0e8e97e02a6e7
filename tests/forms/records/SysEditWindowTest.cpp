#include "forms/records/SysEditWindow.h"
#include "runtime/Recorder.h"
#include "shell/WindowCoordinator.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/RecorderFixture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <array>

namespace kalvora {
namespace {

using test::RecorderWorld;

struct SysEditWorld : RecorderWorld {
    SysEditWorld()
    {
        files.MakeFolder(home / "Personal");
        files.MakeFolder(home / "Personal/taro");
        state().CurrentDay.Date = {2024, 5, 25, 9, 0, 0};
        rec().SetCurrentUser(test::User("taro"));
    }
    std::unique_ptr<SysEditWindow> Open()
    {
        auto window = std::make_unique<SysEditWindow>(
            SysEditServices{state(), files, rec().locations, rec().records, rec().registry,
                            rec().log, ui, windows, &host});
        window->show();
        return window;
    }
    template <typename T> T* Find(SysEditWindow& w, const char* name)
    {
        return w.findChild<T*>(QString::fromUtf8(name));
    }
    WindowCoordinator windows;
};

DayRecord Day(std::int32_t y, std::int32_t m, std::int32_t d, std::int32_t time)
{
    DayRecord r;
    r.Date = {y, m, d, 9, 0, 0};
    r.Time = time;
    r.Hour[9] = 100;
    return r;
}

TEST(SysEditWindowTest, NumberBoxesReadWideAndHoldTheirBound)
{
    EXPECT_EQ(SysEditWindow::BoxValue(QStringLiteral("99999"), 86400), 86400);
    EXPECT_EQ(SysEditWindow::BoxValue(QStringLiteral("99999999999999999999999"), 3600), 3600);
    EXPECT_EQ(SysEditWindow::BoxValue(QStringLiteral("007"), 3600), 7);
    EXPECT_EQ(SysEditWindow::BoxValue(QString(), 3600), 0);
}

TEST(SysEditWindowTest, AStoredValueOutsideABarGoesBackUnchanged)
{
    SysEditWorld w;
    w.state().CurrentSystem.Start = {1980, 5, 40, 9, 0, 0};
    w.state().CurrentSystem.Time = 12345;
    auto window = w.Open();
    QTest::mouseClick(w.Find<QPushButton>(*window, "comSysEdit"), Qt::LeftButton);
    EXPECT_EQ(w.state().CurrentSystem.Start, (ClockMark{1980, 5, 40, 9, 0, 0}));
    EXPECT_EQ(w.state().CurrentSystem.Time, 12345);
    EXPECT_EQ(w.rec().registry.ReadSystem()->Start.Year, 1980);
    w.Find<QScrollBar>(*window, "sSysEdit_0")->setValue(2000);
    QTest::mouseClick(w.Find<QPushButton>(*window, "comSysEdit"), Qt::LeftButton);
    EXPECT_EQ(w.state().CurrentSystem.Start.Year, 2000);
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"stop", "start", "stop", "start"}));
}

TEST(SysEditWindowTest, RecordEditsKeepWhatWasLoadedAndReachTodaysRecord)
{
    SysEditWorld w;
    DayRecord odd = Day(1996, 5, 8, 99999); // beyond the box's bound
    w.state().CurrentDay = Day(2024, 5, 25, 100);
    test::WriteBytes(w.PersonalFile(), test::PackDayRecords({odd, w.state().CurrentDay}));
    auto window = w.Open();
    w.Find<QTabWidget>(*window, "TStrip")->setCurrentIndex(1);
    auto* list = w.Find<QListWidget>(*window, "lstRecord");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("00001:1996/05/08"));
    list->setCurrentRow(0);
    QTest::mouseClick(w.Find<QPushButton>(*window, "comRecordEdit"), Qt::LeftButton);
    EXPECT_EQ(test::ReadDayRecords(w.PersonalFile())[0].Time, 99999);

    // Today's record edited: the in-memory record follows, so the tick cannot undo it.
    list->setCurrentRow(1);
    auto* time = w.Find<QLineEdit>(*window, "teRecordEdit_0");
    time->selectAll();
    QTest::keyClicks(time, QStringLiteral("99999"));
    EXPECT_EQ(time->text(), QStringLiteral("86400"));
    QTest::mouseClick(w.Find<QPushButton>(*window, "comRecordEdit"), Qt::LeftButton);
    EXPECT_EQ(test::ReadDayRecords(w.PersonalFile())[1].Time, 86400);
    EXPECT_EQ(w.state().CurrentDay.Time, 86400);
}

TEST(SysEditWindowTest, ADayBeyondItsMonthIsNotStored)
{
    SysEditWorld w;
    test::WriteBytes(w.PersonalFile(), test::PackDayRecords({Day(1996, 2, 8, 100)}));
    const std::string before = test::ReadBytes(w.PersonalFile());
    auto window = w.Open();
    w.Find<QTabWidget>(*window, "TStrip")->setCurrentIndex(1);
    w.Find<QScrollBar>(*window, "sRecordEdit_2")->setValue(30);
    QTest::mouseClick(w.Find<QPushButton>(*window, "comRecordEdit"), Qt::LeftButton);
    EXPECT_EQ(test::ReadBytes(w.PersonalFile()), before);
    ASSERT_FALSE(w.ui.boxes.empty());
    EXPECT_EQ(w.ui.boxes.back().text, "その月にない日付です。記録日付を確かめてください。");
}

TEST(SysEditWindowTest, DeleteWithNothingSelectedDoesNothing)
{
    SysEditWorld w;
    auto window = w.Open();
    w.Find<QTabWidget>(*window, "TStrip")->setCurrentIndex(1);
    QTest::mouseClick(w.Find<QPushButton>(*window, "comRecordEdit3"), Qt::LeftButton);
    EXPECT_TRUE(w.ui.boxes.empty());
    // An hour typed with no record loaded has an hour to go to, and no record is written.
    QTest::keyClicks(w.Find<QLineEdit>(*window, "teRecordEdit_2"), QStringLiteral("5"));
    EXPECT_FALSE(test::Exists(w.PersonalFile()));
}

TEST(SysEditWindowTest, ADateOutsideItsBarsAndAnHourWithNoneChosenChangeNothing)
{
    SysEditWorld w;
    // Loaded after a record of 1996 and stored again: the year stays as it was, no record of
    // 1990 appears.
    const std::vector<DayRecord> records = {Day(1996, 5, 8, 100), Day(1985, 5, 8, 100)};
    test::WriteBytes(w.PersonalFile(), test::PackDayRecords(records));
    auto window = w.Open();
    w.Find<QTabWidget>(*window, "TStrip")->setCurrentIndex(1);
    auto* list = w.Find<QListWidget>(*window, "lstRecord");
    list->setCurrentRow(0);
    list->setCurrentRow(1);
    EXPECT_EQ(w.Find<QLabel>(*window, "lRecordEdit_0")->text(), QStringLiteral("1985"));
    QTest::mouseClick(w.Find<QPushButton>(*window, "comRecordEdit"), Qt::LeftButton);
    EXPECT_EQ(test::ReadDayRecords(w.PersonalFile()), records);

    // An empty file: an hour typed while no hour is chosen goes nowhere.
    SysEditWorld empty;
    auto second = empty.Open();
    empty.Find<QTabWidget>(*second, "TStrip")->setCurrentIndex(1);
    QTest::keyClicks(empty.Find<QLineEdit>(*second, "teRecordEdit_2"), QStringLiteral("5"));
    const std::array<int, 3> date = {1996, 5, 8};
    for (int i = 0; i < 3; ++i)
        empty.Find<QScrollBar>(*second, ("sRecordEdit_" + std::to_string(i)).c_str())
            ->setValue(date[static_cast<std::size_t>(i)]);
    QTest::mouseClick(empty.Find<QPushButton>(*second, "comRecordEdit"), Qt::LeftButton);
    const auto stored = test::ReadDayRecords(empty.PersonalFile());
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].Date.Year, 1996);
    EXPECT_EQ(stored[0].Times, 0);
    EXPECT_EQ(stored[0].Hour, (std::array<std::int16_t, 24>{}));
}

TEST(SysEditWindowTest, DeletingTodaysRecordReachesTheRecordInMemory)
{
    SysEditWorld w;
    w.state().CurrentDay = Day(2024, 5, 25, 100);
    test::WriteBytes(w.PersonalFile(),
                     test::PackDayRecords({Day(1996, 5, 8, 100), w.state().CurrentDay}));
    auto window = w.Open();
    w.Find<QTabWidget>(*window, "TStrip")->setCurrentIndex(1);
    w.Find<QListWidget>(*window, "lstRecord")->setCurrentRow(1);
    QTest::mouseClick(w.Find<QPushButton>(*window, "comRecordEdit3"), Qt::LeftButton);
    EXPECT_EQ(test::ReadDayRecords(w.PersonalFile()).size(), 1U);
    // The tick's next save starts today afresh instead of writing the deleted record back.
    EXPECT_EQ(w.state().CurrentDay.Time, 0);
    EXPECT_EQ(w.state().CurrentDay.Hour[9], 0);
    EXPECT_EQ(w.state().CurrentDay.Date, (ClockMark{2024, 5, 25, 9, 0, 0}));
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"stop", "start"}));
}

TEST(SysEditWindowTest, DeleteMergeAndRecomputeThroughTheirButtons)
{
    SysEditWorld w;
    test::WriteBytes(
        w.PersonalFile(),
        test::PackDayRecords({Day(1996, 5, 8, 100), Day(1996, 5, 8, 100), Day(1996, 5, 9, 150)}));
    auto window = w.Open();
    QTest::mouseClick(w.Find<QPushButton>(*window, "comMerge"), Qt::LeftButton);
    EXPECT_EQ(test::ReadDayRecords(w.PersonalFile()).size(), 2U);
    QTest::mouseClick(w.Find<QPushButton>(*window, "comReCompute_1"), Qt::LeftButton);
    EXPECT_EQ(w.Find<QLabel>(*window, "lTryCompute")->text(),
              QStringLiteral("ｼｽﾃﾑ時間誤差　　(+-)>>-300\nｼｽﾃﾑ起動回数誤差(+-)>>0\n"
                             "ﾚｺｰﾄﾞ全体誤差　 (+-)>>50\nﾚｺｰﾄﾞ部分誤差合計(+)>>50"));
    w.Find<QTabWidget>(*window, "TStrip")->setCurrentIndex(1);
    w.Find<QListWidget>(*window, "lstRecord")->setCurrentRow(0);
    QTest::mouseClick(w.Find<QPushButton>(*window, "comRecordEdit3"), Qt::LeftButton);
    EXPECT_EQ(w.ui.boxes.back().text, "00001:1996/05/08\nのレコードを削除してよろしいですか？");
    EXPECT_EQ(test::ReadDayRecords(w.PersonalFile()).size(), 1U);
    EXPECT_EQ(w.Find<QListWidget>(*window, "lstRecord")->count(), 1);
}

// Like the other tool windows it opens centred on the screen, a tenth of the height higher.
TEST(SysEditWindowTest, OpensCentredOnTheScreen)
{
    SysEditWorld world;
    auto window = world.Open();
    QCoreApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window->frameGeometry();
    EXPECT_NEAR(frame.x(), screen.x() + (screen.width() - frame.width()) / 2.0, 1.0);
    EXPECT_NEAR(frame.y(), screen.y() + (screen.height() * 0.9 - frame.height()) / 2.0, 1.0);
    window->close();
}

TEST(SysEditWindowTest, ScreenshotsOfEveryPage)
{
    SysEditWorld w;
    test::WriteBytes(w.PersonalFile(), test::PackDayRecords({Day(1996, 5, 8, 100)}));
    auto window = w.Open();
    auto* tabs = w.Find<QTabWidget>(*window, "TStrip");
    const char* dir = std::getenv("KALVORA_SCREENSHOTS");
    for (int k = 0; k < 4; ++k) {
        tabs->setCurrentIndex(k);
        QApplication::processEvents();
        const QPixmap shot = window->grab();
        EXPECT_FALSE(shot.isNull());
        if (dir != nullptr)
            shot.save(QStringLiteral("%1/sysedit_%2.png").arg(QString::fromUtf8(dir)).arg(k));
    }
}

} // namespace
} // namespace kalvora
