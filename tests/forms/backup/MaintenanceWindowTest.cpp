#include "forms/backup/MaintenanceWindow.h"
#include "shell/WindowCoordinator.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/RecorderFixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

namespace kalvora {
namespace {

using test::RecorderWorld;

const std::string kNoBackup = "システムはバックアップされていません。";

struct MaintenanceWorld : RecorderWorld {
    MaintenanceWorld()
    {
        test::StartMeasuring(*this, tick);
        state().RestorationMode = false; // as the app sets it once measuring runs
        host.calls.clear();
        ui.boxes.clear();
        ui.messages.clear();
    }
    std::unique_ptr<MaintenanceWindow> Open()
    {
        auto window = std::make_unique<MaintenanceWindow>(MaintenanceServices{
            BackupServices{files, *store, rec().locations, ui}, state(), clock, windows, &host,
            [this] { host.calls.emplace_back("restart"); }, [this] { ++ended; }});
        window->show();
        return window;
    }
    template <typename T> T* Find(QWidget& w, const char* name)
    {
        return w.findChild<T*>(QString::fromUtf8(name));
    }
    void Click(QWidget& w, const char* button)
    {
        QPushButton* b = Find<QPushButton>(w, button);
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    std::string Text(QWidget& w, const char* label)
    {
        return Find<QLabel>(w, label)->text().toStdString();
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : ui.boxes)
            texts.push_back(box.text);
        return texts;
    }
    std::string Folder() const { return home / ("Personal/" + userName + "/"); }
    void DailyCopy(const std::string& date, const std::vector<DayRecord>& records, bool system)
    {
        test::WriteBytes(Folder() + date + ".KV_", test::PackDayRecords(records));
        if (system)
            test::WriteBytes(Folder() + date + ".sy_", "[Public]\r\nTime=600\r\n");
    }
    std::unique_ptr<MeasurementTick> tick;
    WindowCoordinator windows;
    int ended = 0;
};

DayRecord Day(std::int32_t y, std::int32_t m, std::int32_t d, std::int32_t time)
{
    DayRecord r;
    r.Date = {y, m, d, 9, 0, 0};
    r.Time = time;
    r.Times = 1;
    r.Hour[9] = static_cast<std::int16_t>(time);
    return r;
}

std::vector<std::string> TabKeys(QTabWidget& tabs)
{
    std::vector<std::string> keys;
    for (int i = 0; i < tabs.count(); ++i)
        keys.push_back(tabs.widget(i)->objectName().toStdString());
    return keys;
}

TEST(MaintenanceWindowTest, CarriesTheControlsAndTextsOfItsThreePages)
{
    MaintenanceWorld w;
    auto window = w.Open();
    EXPECT_EQ(window->objectName(), QStringLiteral("fMaintenance"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kalvorin メンテナンス"));
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    auto* tabs = w.Find<QTabWidget>(*window, "TStrip");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(TabKeys(*tabs), (std::vector<std::string>{"UserRestore", "SysBackUp", "SysRestore"}));
    EXPECT_EQ(tabs->tabToolTip(0), QStringLiteral("ユーザーをバックアップから復元します。"));
    EXPECT_EQ(tabs->tabToolTip(1), QStringLiteral("システム全体をバックアップします。"));
    EXPECT_EQ(tabs->tabToolTip(2), QStringLiteral("システム全体をバックアップから復元します。"));

    struct Case {
        const char* name;
        const char* text;
        bool red;
    };
    const Case labels[] = {
        {"lUserBackup", "ﾊﾞｯｸｱｯﾌﾟ一覧：", false},
        {"lUserNote_0",
         "　リストアを行うと保存されたファイルを基に当時の状態を復元します。ファイルが無い場合は復"
         "元"
         "できません。",
         false},
        {"lUserNote_1",
         "　この機能は万一の場合に備えて用意されたものです。決して不用意に行わないで下さい。",
         false},
        {"lUserNote_2",
         "　バックアップファイルから復元を行なうと現在のシステム記録、詳細過去記録が全て上書きされ"
         "、失われます。",
         false},
        {"lUserNote_3",
         "　復元完了後は現在までの全ての計測数値が初期化され、新しく０秒からの計測になります。",
         false},
        {"lSysBackupInfo", "システムはバックアップされていません。", false},
        {"lBackupNote_0",
         "　システムのバックアップは定期的に必ず行って下さい。ユーザー毎のバックアップは自動で取れ"
         "ますが、システムのバックアップは自動で行いません。",
         false},
        {"lBackupNote_1",
         "　システムをバックアップすると記録されている全てのユーザーがバックアップされます。",
         false},
        {"lBackupNote_2",
         "　バックアップは正常な状態であると判断できた時のみ行って下さい。システム側での判断はいた"
         "しません。",
         false},
        {"lBackupWarning", "　バックアップの保存は1記録しか保存できません。", true},
        {"lSysRestoreInfo", "システムはバックアップされていません。", false},
        {"lRestoreWarning",
         "　この機能は不用意に絶対使わないでください。実行後はもとに戻せません。また、致命的な損害"
         "が発生する場合もあります。使用は万一の場合のみに限って下さい。",
         true},
        {"lRestoreNote_0",
         "　リストアを行うとシステム及びユーザー全ての記録がバックアップを基に書き換えられます。バ"
         "ックアップが行われていない場合はリストアできません。",
         false},
    };
    for (const Case& c : labels) {
        auto* label = w.Find<QLabel>(*window, c.name);
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->text().toStdString(), c.text) << c.name;
        EXPECT_EQ(label->palette().color(QPalette::WindowText) == QColor(Qt::red), c.red) << c.name;
    }
    EXPECT_EQ(w.Find<QLabel>(*window, "lSysBackupInfo")->frameShape(), QFrame::Box);
    EXPECT_EQ(w.Find<QLabel>(*window, "lSysRestoreInfo")->frameShape(), QFrame::Box);
    auto* list = w.Find<QListWidget>(*window, "lstUserBackup");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(w.Find<QLabel>(*window, "lUserBackup")->buddy(), list);
    EXPECT_TRUE(list->isSortingEnabled());
    EXPECT_FALSE(list->accessibleName().isEmpty());
    const std::pair<const char*, const char*> buttons[] = {{"comUserRestore", "復元開始"},
                                                           {"comSysBackup", "ﾊﾞｯｸｱｯﾌﾟ開始"},
                                                           {"comSysRestore", "復元開始"}};
    for (const auto& [name, text] : buttons) {
        auto* button = w.Find<QPushButton>(*window, name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text().toStdString(), text) << name;
    }
}

TEST(MaintenanceWindowTest, IsASystemWindowThatPutsTheGeneralWindowsAwayOutsideRestorationMode)
{
    for (const bool restoring : {false, true}) {
        MaintenanceWorld w;
        w.state().RestorationMode = restoring;
        auto window = w.Open();
        EXPECT_TRUE(w.windows.Flags().Get(WindowFlag::Maintenance)) << restoring;
        EXPECT_TRUE(w.windows.SystemWindowOpen()) << restoring;
        EXPECT_EQ(w.windows.GeneralWindowsClosed(), !restoring);
        window->close();
        EXPECT_FALSE(w.windows.Flags().Get(WindowFlag::Maintenance)) << restoring;
        EXPECT_FALSE(w.windows.GeneralWindowsClosed()) << restoring;
        // Closing it is what ends restoration mode.
        EXPECT_EQ(w.ended, restoring ? 1 : 0);
    }
}

TEST(MaintenanceWindowTest, RestorationModeAndAMissingUserNameTakeTabsAway)
{
    struct Case {
        std::string user;
        bool restoring;
        std::vector<std::string> tabs;
    };
    const Case cases[] = {
        {"taro", false, {"UserRestore", "SysBackUp", "SysRestore"}},
        {"taro", true, {"UserRestore", "SysRestore"}},
        {"  ", false, {"UserRestore"}},
        {"", true, {"UserRestore"}},
    };
    for (const Case& c : cases) {
        MaintenanceWorld w;
        w.state().CurrentUser.Name = c.user;
        w.state().RestorationMode = c.restoring;
        auto window = w.Open();
        EXPECT_EQ(TabKeys(*w.Find<QTabWidget>(*window, "TStrip")), c.tabs)
            << "'" << c.user << "' " << c.restoring;
    }
}

TEST(MaintenanceWindowTest, ListsTheDailyCopiesWithTheLatestSelected)
{
    MaintenanceWorld w;
    {
        auto window = w.Open();
        EXPECT_EQ(w.Find<QListWidget>(*window, "lstUserBackup")->count(), 0);
        EXPECT_FALSE(w.Find<QPushButton>(*window, "comUserRestore")->isEnabled());
    }
    w.DailyCopy("2024／05／20", {Day(2024, 5, 20, 60)}, true);
    w.DailyCopy("2024／05／22", {Day(2024, 5, 22, 60)}, true);
    w.DailyCopy("2024／05／23", {Day(2024, 5, 23, 60)}, false); // no system record: not offered
    w.DailyCopy("2024／04／30", {Day(2024, 4, 30, 60)}, true);
    auto window = w.Open();
    auto* list = w.Find<QListWidget>(*window, "lstUserBackup");
    auto* restore = w.Find<QPushButton>(*window, "comUserRestore");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("2024／04／30"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("2024／05／22"));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("2024／05／22"));
    EXPECT_TRUE(restore->isEnabled());
    list->clearSelection();
    EXPECT_FALSE(restore->isEnabled());
    list->item(0)->setSelected(true);
    EXPECT_TRUE(restore->isEnabled());

    // Turning to the page again reads the folder again.
    w.DailyCopy("2024／05／24", {Day(2024, 5, 24, 60)}, true);
    auto* tabs = w.Find<QTabWidget>(*window, "TStrip");
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(0);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("2024／05／24"));
}

TEST(MaintenanceWindowTest, ABackupAsksFirstStopsTheTickAndShowsItsDateOnBothPages)
{
    MaintenanceWorld w;
    auto window = w.Open();
    w.ui.boxAnswers = {MsgAnswer::No};
    w.Click(*window, "comSysBackup");
    EXPECT_EQ(w.Boxes(), (std::vector<std::string>{"ﾊﾞｯｸｱｯﾌﾟします。よろしいですか。"}));
    EXPECT_FALSE(test::Exists(w.home / "BackUp/2024／05／25.Info"));
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"stop", "start"}));

    w.ui.boxes.clear();
    w.host.calls.clear();
    w.Click(*window, "comSysBackup");
    EXPECT_EQ(w.Boxes(), (std::vector<std::string>{"ﾊﾞｯｸｱｯﾌﾟします。よろしいですか。",
                                                   "バックアップしました。"}));
    EXPECT_TRUE(test::Exists(w.home / "BackUp/2024／05／25.Info"));
    EXPECT_TRUE(test::Exists(w.home / "BackUp/taro.PL"));
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"stop", "start"}));
    const std::string dated = "システムは2024／05／25にバックアップされています。";
    EXPECT_EQ(w.Text(*window, "lSysBackupInfo"), dated);
    EXPECT_EQ(w.Text(*window, "lSysRestoreInfo"), dated);
    EXPECT_EQ(w.ui.pointer, kPointerDefault);

    // A later window shows the date from the start.
    window->close();
    auto again = w.Open();
    EXPECT_EQ(w.Text(*again, "lSysRestoreInfo"), dated);
}

TEST(MaintenanceWindowTest, TheBackupDateIsTheFirstTenCharactersOfTheInformationFilesName)
{
    // A set copied in by hand may carry any name; characters are counted, not bytes.
    struct Case {
        const char* name;
        const char* date;
    } cases[] = {
        {"2024／05／25.Info", "2024／05／25"},
        {"2024-05-25.Info", "2024-05-25"},
        {"バックアップの日付.Info", "バックアップの日付."},
        {"2024／05／／25.INFO", "2024／05／／2"},
    };
    for (const Case& c : cases) {
        MaintenanceWorld w;
        std::filesystem::create_directory(w.home / "BackUp");
        test::WriteBytes(w.home / ("BackUp/" + std::string(c.name)), "");
        auto window = w.Open();
        EXPECT_EQ(w.Text(*window, "lSysRestoreInfo"),
                  "システムは" + std::string(c.date) + "にバックアップされています。")
            << c.name;
    }
}

TEST(MaintenanceWindowTest, AFailedBackupSaysSoAndKeepsTheOldSet)
{
    MaintenanceWorld w;
    auto window = w.Open();
    w.Click(*window, "comSysBackup");
    ASSERT_TRUE(test::Exists(w.home / "BackUp/2024／05／25.Info"));
    const std::string before = test::ReadBytes(w.home / "BackUp/taro.PL");
    w.ui.boxes.clear();
    // The disk fills while the new set is written.
    w.files.FailPaths("BackUp.new/taro.PL", ENOSPC);
    w.Click(*window, "comSysBackup");
    w.files.Heal();
    ASSERT_EQ(w.ui.boxes.size(), 2U);
    EXPECT_EQ(w.ui.boxes[1].text.rfind("Error No.", 0), 0U) << w.ui.boxes[1].text;
    EXPECT_NE(
        w.ui.boxes[1].text.find("バックアップに失敗しました。以前のバックアップはそのままです。"),
        std::string::npos)
        << w.ui.boxes[1].text;
    EXPECT_FALSE(test::HasLine(w.Boxes(), "バックアップしました。"));
    EXPECT_EQ(test::ReadBytes(w.home / "BackUp/taro.PL"), before);
    EXPECT_EQ(w.Text(*window, "lSysBackupInfo"),
              "システムは2024／05／25にバックアップされています。");
}

TEST(MaintenanceWindowTest, ASystemRestoreAsksThreeTimesAndRestartsOnlyOutsideRestorationMode)
{
    const std::vector<std::string> questions{"リストアします。よろしいですか？",
                                             "本当によろしいですか？",
                                             "最終通達です。よろしいですか？"};
    {
        // Without a backup nothing is touched, and the tick goes on.
        MaintenanceWorld w;
        auto window = w.Open();
        w.Click(*window, "comSysRestore");
        ASSERT_EQ(w.ui.boxes.size(), 4U);
        EXPECT_NE(w.ui.boxes[3].text.find(kNoBackup), std::string::npos) << w.ui.boxes[3].text;
        EXPECT_EQ(w.host.calls, (std::vector<std::string>{"stop", "start"}));
    }
    for (const bool restoring : {false, true}) {
        MaintenanceWorld w;
        auto window = w.Open();
        w.Click(*window, "comSysBackup");
        const std::string taken = test::ReadBytes(w.PersonalFile());
        test::WriteBytes(w.PersonalFile(), test::PackDayRecords({Day(2024, 5, 24, 99)}));
        w.state().RestorationMode = restoring;
        w.ui.boxes.clear();
        w.host.calls.clear();

        // A No to any question stops there.
        w.ui.boxAnswers = {MsgAnswer::Yes, MsgAnswer::No};
        w.Click(*window, "comSysRestore");
        EXPECT_EQ(w.ui.boxes.size(), 2U);
        EXPECT_NE(test::ReadBytes(w.PersonalFile()), taken);

        w.ui.boxes.clear();
        w.ui.messages.clear();
        w.host.calls.clear();
        w.Click(*window, "comSysRestore");
        std::vector<std::string> told = questions;
        told.push_back(restoring ? "　復元は完了しました。"
                                 : "　復元は完了しました。再起動します。");
        EXPECT_EQ(w.Boxes(), told) << restoring;
        EXPECT_EQ(test::ReadBytes(w.PersonalFile()), taken);
        if (restoring) {
            EXPECT_TRUE(w.host.calls.empty());
            EXPECT_FALSE(test::HasLine(w.ui.messages, "再起動しました。"));
        } else {
            EXPECT_EQ(w.host.calls, (std::vector<std::string>{"stop", "restart"}));
            ASSERT_GE(w.ui.messages.size(), 2U);
            EXPECT_EQ(w.ui.messages[0], "");
            EXPECT_EQ(w.ui.messages[1], "再起動しました。");
        }
        EXPECT_EQ(w.ui.pointer, kPointerDefault);
    }
}

// The settings write fails after the files were swapped: the recorder's state no longer
// matches the tree, so it reloads instead of letting the tick save the old state over it.
// Restoring again only completes the job: a second restore would replace the way back.
TEST(MaintenanceWindowTest, ARestoreCutOffAfterTheSwapReloadsAndIsOnlyCompletedWhenRepeated)
{
    MaintenanceWorld w;
    auto window = w.Open();
    w.Click(*window, "comSysBackup");
    const std::string taken = test::ReadBytes(w.PersonalFile());
    const std::string before = test::PackDayRecords({Day(2024, 5, 24, 99)});
    test::WriteBytes(w.PersonalFile(), before);
    w.ui.boxes.clear();
    w.host.calls.clear();

    w.store->FailAfter(0);
    w.Click(*window, "comSysRestore");
    w.store->Heal();
    ASSERT_EQ(w.ui.boxes.size(), 4U);
    EXPECT_NE(w.ui.boxes[3].text.find("Kalvora を起動するか"), std::string::npos)
        << w.ui.boxes[3].text;
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"stop", "restart"}));
    EXPECT_EQ(test::ReadBytes(w.PersonalFile()), taken); // the files are the restored ones

    w.ui.boxes.clear();
    w.host.calls.clear();
    w.Click(*window, "comSysRestore");
    ASSERT_EQ(w.ui.boxes.size(), 4U);
    EXPECT_EQ(w.ui.boxes[3].text, "中断されていた復元を完了しました。新たな復元は行っていません。");
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"stop", "restart"}));
    EXPECT_FALSE(test::Exists(w.home / "Restore.new"));
    EXPECT_EQ(test::ReadBytes(w.PersonalFile()), taken);
    EXPECT_EQ(test::ReadBytes(w.home / ("RestoreUndo/Personal/" + w.userName + "/Kalvo.KVD")),
              before);
}

TEST(MaintenanceWindowTest, AUserRestorePutsBackTheCopyAndRestartsOnlyOutsideRestorationMode)
{
    for (const bool restoring : {false, true}) {
        MaintenanceWorld w;
        w.state().RestorationMode = restoring;
        const std::vector<DayRecord> copy{Day(2024, 5, 19, 600), Day(2024, 5, 20, 60)};
        w.DailyCopy("2024／05／20", copy, true);
        auto window = w.Open();

        w.ui.boxAnswers = {MsgAnswer::Yes, MsgAnswer::No};
        w.Click(*window, "comUserRestore");
        EXPECT_EQ(w.Boxes(),
                  (std::vector<std::string>{
                      "!!警告!!!!!!!!\r\n本当にファイルから復元してよろしいですか？",
                      "･･最後通告････････\r\n復元すると今の状態に戻すことは不可能です。本当によろし"
                      "いですね？"}));
        EXPECT_NE(test::ReadBytes(w.PersonalFile()), test::PackDayRecords(copy));

        w.ui.boxes.clear();
        w.ui.messages.clear();
        w.host.calls.clear();
        w.Click(*window, "comUserRestore");
        EXPECT_EQ(test::ReadBytes(w.PersonalFile()), test::PackDayRecords(copy));
        EXPECT_EQ(w.state().CurrentSystem.Time, 600);
        const std::string last =
            "全ての情報は 2024／05／20 の時点に戻され、新規計測が開始されました。";
        if (restoring) {
            EXPECT_EQ(w.ui.boxes.size(), 2U);
            EXPECT_TRUE(w.host.calls.empty());
            EXPECT_EQ(w.ui.messages, (std::vector<std::string>{last}));
        } else {
            ASSERT_EQ(w.ui.boxes.size(), 3U);
            EXPECT_EQ(w.ui.boxes[2].text, "再起動します。");
            EXPECT_EQ(w.host.calls, (std::vector<std::string>{"stop", "restart"}));
            EXPECT_EQ(w.ui.messages,
                      (std::vector<std::string>{"", "", "再起動完了しました。", last}));
        }
        // The copy stays and can be restored again.
        EXPECT_EQ(w.Find<QListWidget>(*window, "lstUserBackup")->count(), 1);
    }
}

TEST(MaintenanceWindowTest, AFailedUserRestoreSaysSoAndLetsTheTickGoOn)
{
    MaintenanceWorld w;
    // Torn: not a whole number of day records.
    test::WriteBytes(w.Folder() + "2024／05／20.KV_", std::string(100, 'x'));
    test::WriteBytes(w.Folder() + "2024／05／20.sy_", "[Public]\r\nTime=600\r\n");
    const std::string before = test::ReadBytes(w.PersonalFile());
    auto window = w.Open();
    w.Click(*window, "comUserRestore");
    ASSERT_EQ(w.ui.boxes.size(), 3U);
    EXPECT_EQ(w.ui.boxes[2].text.rfind("Error No.", 0), 0U) << w.ui.boxes[2].text;
    EXPECT_EQ(test::ReadBytes(w.PersonalFile()), before);
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"stop", "start"}));
    EXPECT_TRUE(w.ui.messages.empty());
}

} // namespace
} // namespace kalvora
