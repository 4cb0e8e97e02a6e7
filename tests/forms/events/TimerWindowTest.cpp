#include "forms/events/TimerWindow.h"
#include "runtime/OpenWindowFlags.h"
#include "support/Files.h"
#include "support/RecordingUi.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"
#include "support/qt/ScreenReader.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kalvora {
namespace {

const std::string kPrefix = "Personal\\taro\\";

template <typename T> T* Child(QWidget& window, const char* name)
{
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

class TimerWindowTest : public ::testing::Test {
protected:
    std::unique_ptr<TimerWindow> Open()
    {
        auto window = std::make_unique<TimerWindow>(EventTable(*store, kPrefix), ui, flags);
        window->SetChooser(
            [this](const QString& title, const std::string& filters, const QString& start) {
                asked.push_back(title.toStdString() + "|" + filters + "|" + start.toStdString());
                return chosen;
            });
        window->show();
        return window;
    }
    std::string Stored(const char* leaf, const std::string& key)
    {
        auto value = store->GetValue(kPrefix + leaf, key, "<none>");
        return value ? *value : "<error>";
    }
    void Check(QWidget& w, const char* name, bool on)
    {
        auto* box = Child<QAbstractButton>(w, name);
        if (box->isChecked() != on)
            box->click();
    }

    test::TempFolder home;
    std::unique_ptr<SqliteSettingsStore> store = test::OpenStore(home / "Registry.db");
    test::RecordingUi ui;
    OpenWindowFlags flags;
    std::vector<std::string> asked;
    QString chosen;
};

TEST_F(TimerWindowTest, ControlsCarryTheDesignsNamesTextsAndStartingStates)
{
    auto window = Open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("タイムイベント設定"));
    EXPECT_EQ(window->objectName(), QStringLiteral("fTimer"));
    EXPECT_TRUE(flags.Get(WindowFlag::Timer));
    QStringList days;
    auto* cmTime = Child<QComboBox>(*window, "cmTime");
    for (int i = 0; i < cmTime->count(); ++i)
        days << cmTime->itemText(i);
    EXPECT_EQ(days.join(QLatin1Char(',')),
              QStringLiteral("毎日,日曜,月曜,火曜,水曜,木曜,金曜,土曜"));
    EXPECT_EQ(cmTime->currentIndex(), 0);
    const std::pair<const char*, const char*> texts[] = {{"opMode_0", "直接値指定"},
                                                         {"opMode_1", "経過値指定"},
                                                         {"comAdd", "追加 or 更新"},
                                                         {"comDel", "削除"},
                                                         {"chkMSG", "メッセージ"},
                                                         {"chkSound", "サウンド"},
                                                         {"opSound_0", "Wave"},
                                                         {"opSound_3", "MIDI"},
                                                         {"opSound_1", "Audio CD"},
                                                         {"opSound_2", "Beep"},
                                                         {"comSound", "参照"},
                                                         {"comExecute", "参照"},
                                                         {"chkStop", "演奏が開始したら関与しない"},
                                                         {"chkExecute", "実行"}};
    for (const auto& [name, text] : texts)
        EXPECT_EQ(Child<QAbstractButton>(*window, name)->text(), QString::fromUtf8(text)) << name;
    const std::pair<const char*, const char*> frames[] = {{"frmSound", "種類"},
                                                          {"frmKind_0", "Wave or MIDI File"},
                                                          {"frmKind_1", "Audio CD"},
                                                          {"frmKind_2", "Beep"},
                                                          {"frmTime", "演奏時間"}};
    for (const auto& [name, title] : frames)
        EXPECT_EQ(Child<QGroupBox>(*window, name)->title(), QString::fromUtf8(title)) << name;
    const std::tuple<const char*, int, int, int, const char*> bars[] = {
        {"sScr_0", 0, 23, 12, "teTime_0"},   {"sScr_1", 0, 59, 0, "teTime_1"},
        {"sTrack_0", 1, 99, 1, "teTrack_0"}, {"sTrack_1", 1, 99, 1, "teTrack_1"},
        {"sBeep", 1, 50, 8, "teBeep"},       {"HScr", 5, 60, 10, nullptr}};
    for (const auto& [name, min, max, value, box] : bars) {
        auto* bar = Child<QScrollBar>(*window, name);
        EXPECT_EQ(bar->minimum(), min) << name;
        EXPECT_EQ(bar->maximum(), max) << name;
        EXPECT_EQ(bar->value(), value) << name;
        if (box) {
            EXPECT_EQ(Child<QLineEdit>(*window, box)->text(), QString::number(value)) << box;
        }
    }
    EXPECT_EQ(Child<QLabel>(*window, "lTime")->text(), QStringLiteral("10秒間"));
    EXPECT_EQ(
        Child<QPlainTextEdit>(*window, "teMSG")->toPlainText(),
        QStringLiteral("タイマーが設定された時間になりました。スケジュールを確認してください。\n"));
    for (const char* off : {"comAdd", "comDel", "teMSG", "teExecute", "comExecute"})
        EXPECT_FALSE(Child<QWidget>(*window, off)->isEnabled()) << off;
    window.reset();
    EXPECT_FALSE(flags.Get(WindowFlag::Timer));
}

TEST_F(TimerWindowTest, StoresEachKindInItsFormAndLoadsItBack)
{
    auto window = Open();
    Check(*window, "chkMSG", true);
    Check(*window, "chkSound", true);
    Child<QRadioButton>(*window, "opSound_1")->click();
    Child<QScrollBar>(*window, "sTrack_0")->setValue(3);
    Child<QScrollBar>(*window, "sTrack_1")->setValue(12);
    Child<QComboBox>(*window, "cmTime")->setCurrentIndex(2);
    Child<QScrollBar>(*window, "sScr_0")->setValue(7);
    Child<QScrollBar>(*window, "sScr_1")->setValue(5);
    Child<QPushButton>(*window, "comAdd")->click();
    const std::string key = "直接/月曜/07:05";
    EXPECT_EQ(Stored("TimeSound", key), "CD 010 0312");
    // The default message goes in with its CR LF.
    EXPECT_EQ(Stored("TimeMSG", key), kDefaultEventMessage);
    EXPECT_EQ(Stored("TimeExecute", key), "<none>");

    // A changed time makes a new key and leaves the old event.
    Child<QRadioButton>(*window, "opMode_1")->click();
    EXPECT_EQ(Child<QScrollBar>(*window, "sScr_0")->value(), 0);
    Check(*window, "chkMSG", false);
    Child<QRadioButton>(*window, "opSound_0")->click();
    Child<QLineEdit>(*window, "teMCIFile")->setText(QStringLiteral("/home/taro/a b.wav"));
    Check(*window, "chkStop", true);
    EXPECT_FALSE(Child<QScrollBar>(*window, "HScr")->isEnabled());
    Child<QPushButton>(*window, "comAdd")->click();
    const std::string second = "経過/月曜/00:00";
    EXPECT_EQ(Stored("TimeSound", second), "Wave 000 /home/taro/a b.wav");
    EXPECT_EQ(Stored("TimeMSG", second), "<none>");
    EXPECT_EQ(Stored("TimeSound", key), "CD 010 0312");
    auto* list = Child<QListWidget>(*window, "lstTime");
    ASSERT_EQ(list->count(), 2);

    // Loading the CD event again: tracks, the length and the mode come back.
    list->setCurrentRow(0);
    EXPECT_EQ(list->currentItem()->text().toStdString(), key);
    EXPECT_TRUE(Child<QRadioButton>(*window, "opSound_1")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(*window, "teTrack_1")->text(), QStringLiteral("12"));
    EXPECT_FALSE(Child<QCheckBox>(*window, "chkStop")->isChecked());
    EXPECT_EQ(Child<QStackedWidget>(*window, "stKind")->currentIndex(), 1);
    list->setCurrentRow(1);
    EXPECT_TRUE(Child<QCheckBox>(*window, "chkStop")->isChecked());

    // A beep stores no length and leaves the length controls as they were.
    Child<QRadioButton>(*window, "opSound_2")->click();
    EXPECT_FALSE(Child<QGroupBox>(*window, "frmTime")->isEnabled());
    Child<QPushButton>(*window, "comAdd")->click();
    EXPECT_EQ(Stored("TimeSound", second), "Beep 8");

    // Nothing checked: nothing can be stored.
    for (const char* box : {"chkMSG", "chkSound", "chkExecute"})
        Check(*window, box, false);
    EXPECT_FALSE(Child<QPushButton>(*window, "comAdd")->isEnabled());
}

TEST_F(TimerWindowTest, NumberBoxesTakeDigitsOnlyAndClampAboveTheRange)
{
    auto window = Open();
    auto* box = Child<QLineEdit>(*window, "teTime_0");
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("9x9"));
    EXPECT_EQ(box->text(), QStringLiteral("23"));
    EXPECT_EQ(Child<QScrollBar>(*window, "sScr_0")->value(), 23);
    Check(*window, "chkSound", true);
    Child<QRadioButton>(*window, "opSound_2")->click();
    auto* beep = Child<QLineEdit>(*window, "teBeep");
    beep->selectAll();
    QTest::keyClicks(beep, QStringLiteral("0"));
    EXPECT_EQ(beep->text(), QStringLiteral("0"));
    EXPECT_EQ(Child<QScrollBar>(*window, "sBeep")->value(), 1); // below the range: the minimum
}

// A screen reader's Toggle on either mode leaves one of them checked, and choosing a mode by
// any means sets its time.
TEST_F(TimerWindowTest, TheModeButtonsKeepOneCheckedAndFollowTheirState)
{
    auto window = Open();
    auto* direct = Child<QRadioButton>(*window, "opMode_0");
    auto* elapsed = Child<QRadioButton>(*window, "opMode_1");
    const QString toggle = QAccessibleActionInterface::toggleAction();
    Check(*window, "chkMSG", true);

    ASSERT_TRUE(test::ReaderAction(*direct, toggle));
    EXPECT_TRUE(direct->isChecked() || elapsed->isChecked());
    EXPECT_NE(direct->isChecked(), elapsed->isChecked());

    QTest::mouseClick(direct, Qt::LeftButton);
    Child<QScrollBar>(*window, "sScr_0")->setValue(7);
    ASSERT_TRUE(test::ReaderAction(*elapsed, toggle));
    EXPECT_TRUE(elapsed->isChecked());
    EXPECT_FALSE(direct->isChecked());
    EXPECT_EQ(Child<QScrollBar>(*window, "sScr_0")->value(), 0);
    ASSERT_TRUE(test::ReaderAction(*elapsed, toggle));
    EXPECT_NE(direct->isChecked(), elapsed->isChecked());
    ASSERT_TRUE(test::ReaderAction(*direct, toggle));
    EXPECT_TRUE(direct->isChecked());
    EXPECT_EQ(Child<QScrollBar>(*window, "sScr_0")->value(), 12);
    QTest::mouseClick(Child<QPushButton>(*window, "comAdd"), Qt::LeftButton);
    EXPECT_NE(Stored("TimeMSG", "直接/毎日/12:00"), "<none>");
    EXPECT_EQ(Child<QListWidget>(*window, "lstTime")->count(), 1);
}

// What a box shows is what is stored: a value below a bar's range does not stay in the box
// while the bar keeps another, and the last track shown is the one stored.
TEST_F(TimerWindowTest, ABoxAndItsScrollBarAlwaysAgree)
{
    auto window = Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Check(*window, "chkSound", true);
    const auto type = [&](const char* name, const char* text, Qt::Key finish) {
        auto* box = Child<QLineEdit>(*window, name);
        box->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), box) << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
        QTest::keyClick(QApplication::focusWidget(), finish);
    };
    struct Case {
        const char* kind;
        const char* box;
        const char* bar;
        const char* typed;
        Qt::Key finish;
        int value;
    };
    const Case cases[] = {{"opSound_1", "teTrack_0", "sTrack_0", "120", Qt::Key_Tab, 99},
                          {"opSound_1", "teTrack_0", "sTrack_0", "0", Qt::Key_Return, 1},
                          {"opSound_1", "teTrack_1", "sTrack_1", "0", Qt::Key_Tab, 1},
                          {"opSound_2", "teBeep", "sBeep", "0", Qt::Key_Return, 1},
                          {"opSound_2", "teBeep", "sBeep", "", Qt::Key_Tab, 1},
                          {"opSound_2", "teBeep", "sBeep", "50", Qt::Key_Tab, 50}};
    for (const Case& c : cases) {
        QTest::mouseClick(Child<QRadioButton>(*window, c.kind), Qt::LeftButton);
        type(c.box, c.typed, c.finish);
        EXPECT_EQ(Child<QScrollBar>(*window, c.bar)->value(), c.value) << c.box << c.typed;
        EXPECT_EQ(Child<QLineEdit>(*window, c.box)->text(), QString::number(c.value))
            << c.box << c.typed;
    }

    // Typed and stored at once: 追加 ends the edit, and the last track is not before the first.
    QTest::mouseClick(Child<QRadioButton>(*window, "opSound_1"), Qt::LeftButton);
    type("teTrack_0", "12", Qt::Key_Tab);
    auto* last = Child<QLineEdit>(*window, "teTrack_1");
    last->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0"));
    // A screen reader presses 追加 while the focus stays in the box.
    ASSERT_TRUE(test::ReaderAction(*Child<QPushButton>(*window, "comAdd"),
                                   QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Stored("TimeSound", "直接/毎日/12:00") != "<none>"; }));
    EXPECT_EQ(QApplication::focusWidget(), last);
    EXPECT_EQ(Stored("TimeSound", "直接/毎日/12:00"), "CD 010 1212");
    EXPECT_EQ(last->text(), QStringLiteral("12"));
    EXPECT_EQ(Child<QScrollBar>(*window, "sTrack_1")->value(), 12);
}

TEST_F(TimerWindowTest, DeleteAsksAndTheLastOneDisablesTheButton)
{
    test::SaveSetting(*store, kPrefix + "TimeSound", "直接/毎日/12:00", "Beep 3");
    auto window = Open();
    auto* list = Child<QListWidget>(*window, "lstTime");
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(Child<QRadioButton>(*window, "opSound_2")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(*window, "teBeep")->text(), QStringLiteral("3"));
    ui.boxAnswers = {MsgAnswer::No, MsgAnswer::Yes};
    Child<QPushButton>(*window, "comDel")->click();
    EXPECT_EQ(list->count(), 1);
    Child<QPushButton>(*window, "comDel")->click();
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(Child<QPushButton>(*window, "comDel")->isEnabled());
    EXPECT_EQ(Stored("TimeSound", "直接/毎日/12:00"), "<none>");
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, "削除してよろしいですか？");
}

TEST_F(TimerWindowTest, ReferButtonsAskTheChooserWithTheDesignsTitlesAndFilters)
{
    auto window = Open();
    Check(*window, "chkSound", true);
    Child<QLineEdit>(*window, "teMCIFile")->setText(QStringLiteral("/old.wav"));
    chosen = QStringLiteral("/music/new song.mid");
    Child<QPushButton>(*window, "comSound")->click();
    EXPECT_EQ(Child<QLineEdit>(*window, "teMCIFile")->text(), chosen);
    chosen.clear(); // a cancel changes nothing
    Check(*window, "chkExecute", true);
    Child<QLineEdit>(*window, "teExecute")->setText(QStringLiteral("/bin/x"));
    Child<QPushButton>(*window, "comExecute")->click();
    EXPECT_EQ(Child<QLineEdit>(*window, "teExecute")->text(), QStringLiteral("/bin/x"));
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "再生されるファイルの指定|MCI Files(*.wav & *.mid)|*.wav;*.mid|Wave "
                         "Files(*.wav)|*.wav|MIDI Files(*.mid)|*.mid|/old.wav",
                         "実行されるファイルの指定|実行ファイル(*.exe)|*.exe|/bin/x"}));
}

TEST(FileChooser, IsQtsOwnDialogAndEveryFileMatchesNamesWithoutADot)
{
    test::TempFolder folder;
    test::WriteBytes(folder / "README", "x");
    test::WriteBytes(folder / "a.wav", "x");
    std::unique_ptr<QFileDialog> dialog(
        MakeFileChooser(nullptr, QStringLiteral("再生されるファイルの指定"),
                        "Wave Files(*.wav)|*.wav", QString::fromStdString(folder / "a.wav")));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("再生されるファイルの指定"));
    EXPECT_EQ(dialog->nameFilters(), (QStringList{QStringLiteral("Wave Files(*.wav) (*.wav)"),
                                                  QStringLiteral("全てのファイル(*.*) (*)")}));
    // Qt's pattern of every file: "*.*" would miss README.
    QStringList all =
        QDir(QString::fromStdString(folder.Path())).entryList({QStringLiteral("*")}, QDir::Files);
    all.sort();
    EXPECT_EQ(all, (QStringList{QStringLiteral("README"), QStringLiteral("a.wav")}));
}

// The registry sits beside the sounds in the user's folders; the sound filters leave it out.
TEST(FileChooser, TheSoundFiltersListOnlySoundFiles)
{
    test::TempFolder folder;
    for (const char* name : {"Registry.db", "a.wav", "b.mid", "c.WAV", "notes.txt"})
        test::WriteBytes(folder / name, "x");
    std::unique_ptr<QFileDialog> dialog(MakeFileChooser(
        nullptr, QStringLiteral("再生されるファイルの指定"),
        "MCI Files(*.wav & *.mid)|*.wav;*.mid|Wave Files(*.wav)|*.wav|MIDI Files(*.mid)|*.mid",
        QString::fromStdString(folder / "Registry.db")));
    dialog->show();
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    const auto listed = [&] {
        QStringList names;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            if (!view->isRowHidden(row))
                names << view->model()->index(row, 0, root).data().toString();
        names.sort();
        return names;
    };
    const struct {
        int filter;
        QStringList names;
    } cases[] = {{0, {QStringLiteral("a.wav"), QStringLiteral("b.mid"), QStringLiteral("c.WAV")}},
                 {1, {QStringLiteral("a.wav"), QStringLiteral("c.WAV")}},
                 {2, {QStringLiteral("b.mid")}},
                 {3,
                  {QStringLiteral("Registry.db"), QStringLiteral("a.wav"), QStringLiteral("b.mid"),
                   QStringLiteral("c.WAV"), QStringLiteral("notes.txt")}}};
    // As it opens, on the first filter, once the folder is read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed().contains(QStringLiteral("c.WAV")); }));
    EXPECT_EQ(listed(), cases[0].names) << listed().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(dialog->selectedFiles().isEmpty() ||
                !dialog->selectedFiles().front().endsWith(QStringLiteral("Registry.db")));
    for (const auto& c : cases) {
        dialog->selectNameFilter(dialog->nameFilters().at(c.filter));
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == c.names; }))
            << c.filter << ": " << listed().join(QLatin1Char(' ')).toStdString();
    }

    // A sound file to start from is still preselected.
    std::unique_ptr<QFileDialog> fromSound(
        MakeFileChooser(nullptr, QStringLiteral("再生されるファイルの指定"),
                        "Wave Files(*.wav)|*.wav", QString::fromStdString(folder / "a.wav")));
    ASSERT_FALSE(fromSound->selectedFiles().isEmpty());
    EXPECT_EQ(fromSound->selectedFiles().front(), QString::fromStdString(folder / "a.wav"));
}

TEST_F(TimerWindowTest, Screenshots)
{
    const char* folder = std::getenv("KALVORA_SHOTS");
    if (folder == nullptr || *folder == '\0')
        GTEST_SKIP() << "KALVORA_SHOTS not set";
    const QString shots = QString::fromLocal8Bit(folder);
    QDir().mkpath(shots);
    test::SaveSetting(*store, kPrefix + "TimeSound", "直接/毎日/07:05",
                      "Wave 005 /home/taro/朝.wav");
    test::SaveSetting(*store, kPrefix + "TimeMSG", "直接/毎日/07:05", kDefaultEventMessage);
    test::SaveSetting(*store, kPrefix + "TimeSound", "直接/月曜/12:30",
                      "MIDI 000 /home/taro/曲.mid");
    test::SaveSetting(*store, kPrefix + "TimeSound", "経過/毎日/01:00", "CD 010 0312");
    test::SaveSetting(*store, kPrefix + "TimeSound", "経過/土曜/02:00", "Beep 8");
    test::SaveSetting(*store, kPrefix + "TimeExecute", "経過/土曜/02:00", "/usr/bin/xmessage");
    auto window = Open();
    auto* list = Child<QListWidget>(*window, "lstTime");
    for (int row = 0; row < list->count(); ++row) {
        list->setCurrentRow(row);
        QTest::qWait(200);
        EXPECT_TRUE(window->grab().save(shots + QStringLiteral("/timer-%1.png").arg(row)));
    }
    std::unique_ptr<QFileDialog> chooser(MakeFileChooser(
        window.get(), QStringLiteral("再生されるファイルの指定"),
        "MCI Files(*.wav & *.mid)|*.wav;*.mid|Wave Files(*.wav)|*.wav|MIDI Files(*.mid)|*.mid",
        QString::fromStdString(home / "Registry.db")));
    chooser->show();
    QTest::qWait(500);
    EXPECT_TRUE(chooser->grab().save(shots + QStringLiteral("/timer-chooser.png")));
}

} // namespace
} // namespace kalvora
