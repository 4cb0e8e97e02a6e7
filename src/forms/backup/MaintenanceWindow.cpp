#include "forms/backup/MaintenanceWindow.h"

#include "backup/SystemRestore.h"
#include "backup/UserRestore.h"
#include "base/AsciiText.h"
#include "platform/Clock.h"
#include "runtime/Recorder.h"
#include "runtime/RunState.h"
#include "runtime/Ui.h"
#include "shell/WindowCoordinator.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"
#include "storage/Locations.h"
#include "ui_MaintenanceWindow.h"

#include <QCloseEvent>
#include <QPalette>
#include <QTabBar>

namespace kalvora {
namespace {

constexpr const char* kOwner = "fMaintenance";

std::string ErrorLine(const Error& error)
{
    return "Error No." + std::to_string(error.code) + ":" + error.description;
}

void MakeRed(QLabel& label)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label.setPalette(palette);
}

} // namespace

MaintenanceWindow::MaintenanceWindow(MaintenanceServices services, QWidget* parent)
    : QWidget(parent), m_s(std::move(services)), m_form(std::make_unique<::Ui::fMaintenance>())
{
    m_form->setupUi(this);
    setObjectName(QStringLiteral("fMaintenance"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    WindowRegistry::Register(*this);
    MakeRed(*m_form->lBackupWarning);
    MakeRed(*m_form->lRestoreWarning);

    connect(m_form->TStrip, &QTabWidget::currentChanged, this, &MaintenanceWindow::ChooseTab);
    connect(m_form->lstUserBackup, &QListWidget::itemSelectionChanged, this, [this] {
        m_form->comUserRestore->setEnabled(!m_form->lstUserBackup->selectedItems().isEmpty());
    });
    connect(m_form->comUserRestore, &QPushButton::clicked, this,
            &MaintenanceWindow::RunUserRestore);
    connect(m_form->comSysBackup, &QPushButton::clicked, this, &MaintenanceWindow::RunBackup);
    connect(m_form->comSysRestore, &QPushButton::clicked, this,
            &MaintenanceWindow::RunSystemRestore);

    // Wide enough for every tab without scroll arrows; the notes wrap within that width.
    m_form->TStrip->setUsesScrollButtons(false);
    m_form->TStrip->setMinimumWidth(m_form->TStrip->tabBar()->sizeHint().width() + 24);

    if (!m_s.state.RestorationMode)
        m_s.windows.ToggleGeneralWindows();
    FillUserBackups();
    // Without a user name there is nobody to back up as the running user; restoration mode
    // restores only.
    QTabWidget& tabs = *m_form->TStrip;
    if (TrimSpaces(m_s.state.CurrentUser.Name).empty()) {
        tabs.removeTab(tabs.indexOf(m_form->SysRestore));
        tabs.removeTab(tabs.indexOf(m_form->SysBackUp));
    } else if (m_s.state.RestorationMode) {
        tabs.removeTab(tabs.indexOf(m_form->SysBackUp));
    }
    ShowBackupDate();
    m_s.windows.Flags().Set(WindowFlag::Maintenance, true);
    adjustSize();
    setFixedSize(size());
    CenterForm(*this, nullptr, false);
}

MaintenanceWindow::~MaintenanceWindow()
{
    WindowRegistry::Unregister(*this);
}

void MaintenanceWindow::closeEvent(QCloseEvent* event)
{
    // An operation's own boxes run while it goes on; it ends before the window may.
    if (m_busy) {
        event->ignore();
        return;
    }
    m_s.windows.Flags().Set(WindowFlag::Maintenance, false);
    if (!m_s.windows.SessionEnding()) {
        if (m_s.state.RestorationMode) {
            if (m_s.endRestorationMode)
                m_s.endRestorationMode();
        } else {
            m_s.windows.ToggleGeneralWindows();
        }
    }
    QWidget::closeEvent(event);
}

void MaintenanceWindow::ChooseTab(int index)
{
    Ui& ui = m_s.backup.ui;
    ui.PushPointer();
    const QWidget* page = m_form->TStrip->widget(index);
    // The page's first control takes the focus, so the keyboard reaches its button at once.
    if (page == m_form->UserRestore) {
        FillUserBackups();
        m_form->lstUserBackup->setFocus();
    } else if (page == m_form->SysBackUp || page == m_form->SysRestore) {
        ShowBackupDate();
        (page == m_form->SysBackUp ? m_form->comSysBackup : m_form->comSysRestore)->setFocus();
    }
    ui.ResetPointer();
}

void MaintenanceWindow::FillUserBackups()
{
    QListWidget& list = *m_form->lstUserBackup;
    list.clear();
    for (const std::string& date :
         DailyCopyDates(m_s.backup.fs, m_s.backup.locations, m_s.state.CurrentUser.Name))
        list.addItem(QString::fromStdString(date));
    if (list.count() > 0)
        list.setCurrentRow(list.count() - 1);
    m_form->comUserRestore->setEnabled(!list.selectedItems().isEmpty());
}

void MaintenanceWindow::ShowBackupDate()
{
    const QString text = QString::fromStdString(
        BackupInfoText(BackupDate(m_s.backup.fs, m_s.backup.locations.ProgramFolder())));
    m_form->lSysBackupInfo->setText(text);
    m_form->lSysRestoreInfo->setText(text);
}

bool MaintenanceWindow::Ask(const std::string& text)
{
    return m_s.backup.ui.MessageBox(kOwner, text, MsgStyle::YesNo) == MsgAnswer::Yes;
}

void MaintenanceWindow::Tell(const std::string& text)
{
    m_s.backup.ui.MessageBox(kOwner, text);
}

void MaintenanceWindow::PauseTick()
{
    m_busy = true;
    if (!m_s.state.RestorationMode && m_s.host != nullptr)
        m_s.host->StopTimer();
}

void MaintenanceWindow::ResumeTick()
{
    if (!m_s.state.RestorationMode && m_s.host != nullptr)
        m_s.host->StartTimer();
    m_busy = false;
}

void MaintenanceWindow::Restart()
{
    if (m_s.restart)
        m_s.restart();
    else if (m_s.host != nullptr)
        m_s.host->StartTimer();
}

void MaintenanceWindow::RunBackup()
{
    PauseTick();
    if (!Ask("ﾊﾞｯｸｱｯﾌﾟします。よろしいですか。")) {
        ResumeTick();
        return;
    }
    Ui& ui = m_s.backup.ui;
    ui.PushPointer();
    const std::string& name = m_s.state.CurrentUser.Name;
    const auto done =
        SystemBackup(m_s.backup, m_s.clock.Now(),
                     TrimSpaces(name).empty() ? std::nullopt : std::optional<std::string>(name));
    ShowBackupDate();
    ui.ResetPointer();
    // The old set is still there on a failure: say so instead of going on.
    if (done)
        Tell("バックアップしました。");
    else
        Tell(ErrorLine(done.error()) +
             "\r\n\r\n　バックアップに失敗しました。以前のバックアップはそのままです。");
    ResumeTick();
}

void MaintenanceWindow::RunSystemRestore()
{
    PauseTick();
    if (!Ask("リストアします。よろしいですか？") || !Ask("本当によろしいですか？") ||
        !Ask("最終通達です。よろしいですか？")) {
        ResumeTick();
        return;
    }
    Ui& ui = m_s.backup.ui;
    ui.PushPointer();
    const auto done = SystemRestore(m_s.backup);
    ShowBackupDate();
    FillUserBackups();
    if (!done) {
        ui.ResetPointer();
        Tell(ErrorLine(done.error()));
        // Cut off after the swap began, the tree on disk is no longer what the recorder holds:
        // it reloads it, as a start does, rather than saving its old state over it.
        if (RestoreUnfinished(m_s.backup) && !m_s.state.RestorationMode) {
            Restart();
            m_busy = false;
        } else {
            ResumeTick();
        }
        return;
    }
    // Only the completion of one cut off earlier: the tree is the restored one, but no new
    // restore replaced the way back.
    if (*done != RestoreRun::Done) {
        Tell(*done == RestoreRun::CompletedEarlierRestore
                 ? "中断されていた復元を完了しました。新たな復元は行っていません。"
                 : "中断されていた復元の取り消しを完了しました。新たな復元は行っていません。");
        if (!m_s.state.RestorationMode)
            Restart();
        m_busy = false;
        ui.ResetPointer();
        return;
    }
    const std::string undo = "元の状態は " + m_s.backup.locations.ProgramFolder() +
                             std::string(kRestoreUndoFolder) + "/ に残してあります。";
    if (m_s.state.RestorationMode) {
        Tell("　復元は完了しました。");
        ui.ShowMessage(undo);
        m_busy = false;
    } else {
        Tell("　復元は完了しました。再起動します。");
        // The restart reloads what the restore wrote and starts the tick again.
        Restart();
        ui.ShowMessage();
        ui.ShowMessage("再起動しました。");
        ui.ShowMessage(undo);
        m_busy = false;
    }
    ui.ResetPointer();
}

void MaintenanceWindow::RunUserRestore()
{
    const auto selected = m_form->lstUserBackup->selectedItems();
    if (selected.isEmpty())
        return;
    const std::string date = selected.front()->text().toStdString();
    PauseTick();
    if (!Ask("!!警告!!!!!!!!\r\n本当にファイルから復元してよろしいですか？") ||
        !Ask("･･最後通告････････\r\n復元すると今の状態に戻すことは不可能です。本当によろしい"
             "ですね？")) {
        ResumeTick();
        return;
    }
    Ui& ui = m_s.backup.ui;
    ui.PushPointer();
    const auto done = UserRestore(m_s.backup, m_s.state.CurrentUser, date);
    if (!done) {
        ui.ResetPointer();
        Tell(ErrorLine(done.error()) + "\r\n\r\n　復元できませんでした。記録はそのままです。");
        ResumeTick();
        return;
    }
    m_s.state.CurrentSystem = done->system;
    for (const std::string& line : done->held)
        ui.ShowMessage(line);
    if (!m_s.state.RestorationMode) {
        Tell("再起動します。");
        Restart();
        ui.ShowMessage();
        ui.ShowMessage();
        ui.ShowMessage("再起動完了しました。");
    }
    m_busy = false;
    ui.ShowMessage("全ての情報は " + date + " の時点に戻され、新規計測が開始されました。");
    ui.ResetPointer();
}

} // namespace kalvora
