#include "runtime/OpenWindowFlags.h"
#include "shell/QtUi.h"
#include "storage/SystemRecords.h"

#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kalvora {
namespace {

// Pictures of the shared windows for a person to look at: run under a real X server with
// KALVORA_SHOTS set to a folder. Skipped otherwise.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* folder = std::getenv("KALVORA_SHOTS");
        if (folder == nullptr || *folder == '\0')
            GTEST_SKIP() << "KALVORA_SHOTS not set";
        m_folder = QString::fromLocal8Bit(folder);
        QDir().mkpath(m_folder);
    }

    void Save(QWidget& window, const QString& name)
    {
        QTest::qWait(300); // let the window manager map and decorate it
        EXPECT_TRUE(
            window.grab().save(m_folder + QLatin1Char('/') + name + QStringLiteral(".png")));
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(
            screen.save(m_folder + QLatin1Char('/') + name + QStringLiteral("-screen.png")));
    }

    OpenWindowFlags flags;
    SystemRecord system;
    QtUi ui{flags, [this]() -> const SystemRecord& { return system; }, nullptr};
    QString m_folder;
};

TEST_F(ScreenshotTest, SharedWindows)
{
    ui.ShowMessage("Kalvora Version 2.10 を起動しました。", 0);
    ui.ShowMessage("ユーザー「太郎」さん、おはようございます。今日も一日がんばりましょう。", 0);
    ui.ShowMessage(std::nullopt, 0);
    ui.ShowMessage(
        "前回の終了はシステムダウンでした。アクティブだったウインドウ：「メモ帳 - 無題」", 0);
    ui.ShowMessage("総使用時間：123時間45分06秒　起動回数：678回", 0);
    Save(*ui.Messages(), QStringLiteral("message"));
    ui.Messages()->close();

    ui.ShowProgress("fMain", "レコードファイルを再構築しています");
    ui.BeginStage("日別レコードを読み込んでいます… 1998/04/01");
    ui.SetProgress(40, 0, 100);
    ui.BeginStage("一時ファイルへ書き込んでいます（３／５）");
    ui.SetProgress(3, 0, 5);
    Save(*ui.Progress().Window(), QStringLiteral("progress"));
    ui.CloseProgress();

    ui.SetModalHook([this](QDialog& box) {
        Save(box, QStringLiteral("input"));
        box.findChild<QPushButton*>(QStringLiteral("comEnter"))->click();
    });
    ui.AskText(
        "fMain",
        "新しいグループの名前を入力してください。グループ名には半角の「\\」や「/」は使えません。",
        "開発グループ");

    ui.SetModalHook([this](QDialog& box) {
        Save(box, QStringLiteral("messagebox"));
        static_cast<QMessageBox&>(box).button(QMessageBox::No)->click();
    });
    ui.MessageBox("fMain",
                  "本当にレコードファイルを削除しますか？\n削除したレコードは元に戻せません。",
                  MsgStyle::YesNo | MsgStyle::Question | MsgStyle::DefaultButton2);
}

} // namespace
} // namespace kalvora
