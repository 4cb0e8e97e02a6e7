#include "forms/users/UserEditWindow.h"

#include "runtime/RunState.h"
#include "shell/PasswordWindow.h"
#include "shell/WindowCoordinator.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"
#include "ui_UserEditWindow.h"

namespace kalvora {

UserEditWindow::UserEditWindow(RunState& state, UserFiles& users, Ui& ui,
                               WindowCoordinator& windows, const GroupTabServices* groups,
                               QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<::Ui::fUserEdit>()), m_state(state),
      m_windows(windows), m_settings(state, users, ui)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    WindowRegistry::Register(*this);
    m_guards = {m_ui->chkUserCheck_0, m_ui->chkUserCheck_1, m_ui->chkUserCheck_2,
                m_ui->chkUserCheck_3, m_ui->chkUserCheck_4, m_ui->chkUserCheck_5,
                m_ui->chkUserCheck_6, m_ui->chkUserCheck_7};
    m_ask = [this](const std::string& prompt) {
        return AskPasswordNumber(this, QString::fromStdString(prompt));
    };

    // The pages stay in the strip's order; a tab the user may not see is taken out.
    const std::vector<UserTab> visible = VisibleUserTabs(state.CurrentUser, state.CurrentGroup);
    for (int index = static_cast<int>(kUserTabs.size()) - 1; index >= 0; --index) {
        const UserTab tab = kUserTabs[static_cast<std::size_t>(index)].tab;
        if (std::find(visible.begin(), visible.end(), tab) == visible.end())
            m_ui->TStrip->removeTab(index);
    }
    if (groups != nullptr)
        m_groupTabs = new GroupTabs(*m_ui, *this, state, *groups,
                                    [this](const std::string& p) { return m_ask(p); });
    connect(m_ui->TStrip, &QTabWidget::currentChanged, this, [this] {
        if (m_ui->TStrip->currentWidget() == m_ui->picFrame_0)
            FillPassWord();
        else if (m_groupTabs != nullptr)
            m_groupTabs->FillCurrent();
    });
    connect(m_ui->comUser, &QPushButton::clicked, this, &UserEditWindow::Update);
    connect(m_ui->comUserPassWord, &QPushButton::clicked, this, &UserEditWindow::ChangePassWord);

    FillPassWord();
    m_windows.ToggleGeneralWindows();
    m_windows.Flags().Set(WindowFlag::UserEdit, true);
    adjustSize();
    CenterForm(*this, nullptr, false);
}

UserEditWindow::~UserEditWindow()
{
    if (!m_closed)
        m_windows.Flags().Set(WindowFlag::UserEdit, false);
    WindowRegistry::Unregister(*this);
}

void UserEditWindow::FillPassWord()
{
    const UserRecord& user = m_state.CurrentUser;
    m_ui->chkUsePass->setChecked(user.UsePassWord);
    const GuardChoices guards = GuardsOf(user);
    for (std::size_t i = 0; i < kGuardCount; ++i)
        m_guards[i]->setChecked(guards[i]);
    // Whether one is set, never the password itself.
    m_ui->lPassState->setText(QString::fromStdString(PasswordStateText(user.PassWord)));
}

void UserEditWindow::Update()
{
    GuardChoices guards{};
    for (std::size_t i = 0; i < kGuardCount; ++i)
        guards[i] = m_guards[i]->isChecked();
    m_settings.Update(m_ui->chkUsePass->isChecked(), guards);
}

void UserEditWindow::ChangePassWord()
{
    if (m_settings.ChangePassWord(m_ask) == PasswordChange::Changed)
        m_ui->lPassState->setText(
            QString::fromStdString(PasswordStateText(m_state.CurrentUser.PassWord)));
}

void UserEditWindow::done(int result)
{
    QDialog::done(result);
    if (m_closed)
        return;
    m_closed = true;
    if (!m_windows.SessionEnding())
        m_windows.ToggleGeneralWindows();
    m_windows.Flags().Set(WindowFlag::UserEdit, false);
}

} // namespace kalvora
