#include "forms/users/GroupTabs.h"

#include "base/AsciiText.h"
#include "platform/Clock.h"
#include "runtime/Recorder.h"
#include "runtime/RunState.h"
#include "storage/UserFiles.h"
#include "ui_UserEditWindow.h"
#include "users/GroupAdmin.h"

#include <QSignalBlocker>

namespace kalvora {
namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QString& text)
{
    return text.toStdString();
}

} // namespace

GroupTabs::GroupTabs(::Ui::fUserEdit& ui, QWidget& window, RunState& state,
                     const GroupTabServices& services, PasswordQuestion ask)
    : QObject(&window), m_ui(ui), m_window(window), m_state(state), m_s(services),
      m_commands(m_s.groups, std::move(ask)), m_customPage(ui.picFrame_3)
{
    for (QWidget* note :
         {static_cast<QWidget*>(ui.lPending_1), static_cast<QWidget*>(ui.lPending_2),
          static_cast<QWidget*>(ui.lPending_3)})
        note->hide();
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui.cmGroup, ui.lstGroup, ui.lstUser, ui.teName, ui.chkEntryPass, ui.chkAutoDel,
             ui.teApile, ui.comDelete, ui.teNewName, ui.chkUseEntryPass, ui.comChangePass,
             ui.teNewMSG, ui.chkNewAuto, ui.cmUser, ui.comRewrite, ui.comLeave, ui.comBreak})
        control->setEnabled(true);
    ui.lstGroup->setSortingEnabled(true);
    ui.lstUser->setSortingEnabled(true);
    ui.teApile->setProperty("maxLength", 256);

    for (QRadioButton* option : {ui.opKind_0, ui.opKind_1, ui.opKind_2})
        connect(option, &QRadioButton::clicked, this, [this] { m_ui.comChange->setEnabled(true); });
    connect(ui.cmGroup, &QComboBox::currentIndexChanged, this, &GroupTabs::ShowGroupMessage);
    connect(ui.comChange, &QPushButton::clicked, this, &GroupTabs::ChangeMode);
    connect(ui.lstGroup, &QListWidget::currentTextChanged, this, &GroupTabs::ShowMembers);
    connect(ui.comAdd, &QPushButton::clicked, this, &GroupTabs::AddGroup);
    connect(ui.comDelete, &QPushButton::clicked, this, &GroupTabs::DeleteGroup);
    connect(ui.comChangePass, &QPushButton::clicked, this, &GroupTabs::ChangeEntryPassWord);
    connect(ui.comRewrite, &QPushButton::clicked, this, &GroupTabs::Rewrite);
    connect(ui.cmUser, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_ui.comUserLeave->setEnabled(index >= 0);
        m_ui.comEntrust->setEnabled(index >= 0);
    });
    connect(ui.comUserLeave, &QPushButton::clicked, this, &GroupTabs::SeparateMember);
    connect(ui.comEntrust, &QPushButton::clicked, this, &GroupTabs::Entrust);
    connect(ui.comLeave, &QPushButton::clicked, this, &GroupTabs::Resign);
    connect(ui.comBreak, &QPushButton::clicked, this, &GroupTabs::BreakUp);
}

void GroupTabs::FillCurrent()
{
    QWidget* page = m_ui.TStrip->currentWidget();
    if (page == m_ui.picFrame_1)
        FillUserEntry();
    else if (page == m_ui.picFrame_2)
        FillGroupEdit();
    else if (page == m_ui.picFrame_3)
        FillGroupCustom();
}

template <typename Change> bool GroupTabs::Paused(Change&& change)
{
    if (m_s.host != nullptr)
        m_s.host->StopTimer();
    const bool changed = change();
    if (changed && m_s.reload)
        m_s.reload();
    if (m_s.host != nullptr)
        m_s.host->StartTimer();
    return changed;
}

void GroupTabs::ShowCustomTab(bool shown)
{
    const int index = m_ui.TStrip->indexOf(m_customPage);
    if (shown && index < 0)
        m_ui.TStrip->addTab(m_customPage, QStringLiteral("グループカスタム"));
    if (!shown && index >= 0) {
        // Only a strip showing the tab that goes moves; 更新 on the entry tab stays there.
        if (m_ui.TStrip->currentIndex() == index)
            m_ui.TStrip->setCurrentIndex(0);
        m_ui.TStrip->removeTab(index);
    }
}

void GroupTabs::FillUserEntry()
{
    std::array<QRadioButton*, 3> options{m_ui.opKind_0, m_ui.opKind_1, m_ui.opKind_2};
    for (QRadioButton* option : options) {
        option->setEnabled(true);
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
    options[static_cast<std::size_t>(CurrentEntryKind(m_state.CurrentUser))]->setEnabled(false);
    {
        const QSignalBlocker block(m_ui.cmGroup);
        m_ui.cmGroup->clear();
        if (auto names = GroupNames(m_s.groups))
            for (const std::string& name : *names)
                m_ui.cmGroup->addItem(Q(name));
    }
    m_ui.cmGroup->setEnabled(m_ui.cmGroup->count() > 0);
    if (m_ui.cmGroup->count() > 0) {
        m_ui.cmGroup->setCurrentIndex(0);
        ShowGroupMessage();
    } else {
        m_ui.opKind_1->setEnabled(false);
        m_ui.teMSG->setPlainText(
            QStringLiteral("　グループが存在しませんので、グループへのエントリはできません。"));
    }
    m_ui.comChange->setEnabled(false);
}

void GroupTabs::ShowGroupMessage()
{
    if (m_ui.cmGroup->currentIndex() < 0)
        return;
    auto group = m_s.groups.users.GetGroup(S(m_ui.cmGroup->currentText()));
    m_ui.teMSG->setPlainText(group ? Q(group->Message) : QString());
}

void GroupTabs::ChangeMode()
{
    EntryKind kind = EntryKind::Personal;
    if (m_ui.opKind_1->isChecked())
        kind = EntryKind::Group;
    else if (m_ui.opKind_2->isChecked())
        kind = EntryKind::Public;
    const bool manager = m_state.CurrentGroup.HasManager &&
                         TrimSpaces(m_state.CurrentGroup.Manager) == m_state.CurrentUser.Name;
    const std::string name = m_state.CurrentUser.Name;
    const std::string group = S(m_ui.cmGroup->currentText());
    if (Paused([&] { return m_commands.ChangeMode(name, kind, group); }) && manager)
        ShowCustomTab(false);
    FillCurrent();
}

void GroupTabs::FillGroupEdit()
{
    m_ui.lstGroup->clear();
    m_ui.lstUser->clear();
    if (auto names = GroupNames(m_s.groups))
        for (const std::string& name : *names)
            m_ui.lstGroup->addItem(Q(name));
    m_ui.comAdd->setEnabled(m_state.CurrentUser.AccessMode == 0);
    if (m_ui.lstGroup->count() > 0)
        m_ui.lstGroup->setCurrentRow(0);
}

void GroupTabs::ShowMembers()
{
    m_ui.lstUser->clear();
    if (m_ui.lstGroup->currentItem() == nullptr)
        return;
    if (auto members =
            GroupMembers(m_s.groups, TrimSpaces(S(m_ui.lstGroup->currentItem()->text()))))
        for (const std::string& member : *members)
            m_ui.lstUser->addItem(Q(member));
}

void GroupTabs::AddGroup()
{
    NewGroup group;
    group.name = S(m_ui.teName->text());
    group.useEntryPassWord = m_ui.chkEntryPass->isChecked();
    group.autoDelete = m_ui.chkAutoDel->isChecked();
    group.message = S(m_ui.teApile->toPlainText().left(256));
    const std::string creator = m_state.CurrentUser.Name;
    if (!Paused([&] { return m_commands.AddGroup(creator, group, m_s.clock.Now()); }))
        return;
    m_ui.comAdd->setEnabled(false);
    ShowCustomTab(true);
    const QString name = Q(TrimSpaces(group.name));
    m_ui.lstGroup->addItem(name);
    const auto found = m_ui.lstGroup->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        m_ui.lstGroup->setCurrentItem(found.front());
}

void GroupTabs::DeleteGroup()
{
    QListWidgetItem* item = m_ui.lstGroup->currentItem();
    if (item == nullptr)
        return;
    if (m_commands.RemoveGroupCommand(S(item->text())))
        delete m_ui.lstGroup->takeItem(m_ui.lstGroup->row(item));
}

void GroupTabs::FillGroupCustom()
{
    const GroupRecord& group = m_state.CurrentGroup;
    m_newEntryPassWord.reset();
    m_ui.teNewName->setText(Q(m_state.CurrentUser.GroupName));
    m_ui.teNewMSG->setPlainText(Q(group.Message));
    m_ui.chkUseEntryPass->setChecked(group.UseEntryPassWord);
    m_ui.lPass->setText(
        Q(EntryPassWordStateText(group.UseEntryPassWord, group.EntryPassWord, false)));
    m_ui.chkNewAuto->setChecked(group.AutoDelete);
    {
        const QSignalBlocker block(m_ui.cmUser);
        m_ui.cmUser->clear();
        if (auto members = GroupMembers(m_s.groups, TrimSpaces(m_state.CurrentUser.GroupName)))
            for (const std::string& member : *members)
                if (member != m_state.CurrentUser.Name)
                    m_ui.cmUser->addItem(Q(member));
        m_ui.cmUser->model()->sort(0);
    }
    const bool any = m_ui.cmUser->count() > 0;
    if (any)
        m_ui.cmUser->setCurrentIndex(0);
    m_ui.comUserLeave->setEnabled(any);
    m_ui.comEntrust->setEnabled(any);
}

void GroupTabs::ChangeEntryPassWord()
{
    // A cancelled question keeps the password as it was.
    if (auto chosen = m_commands.AskNewEntryPassWord()) {
        m_newEntryPassWord = chosen;
        m_ui.lPass->setText(Q(EntryPassWordStateText(true, 1, true)));
    }
}

void GroupTabs::Rewrite()
{
    const std::string group = TrimSpaces(m_state.CurrentUser.GroupName);
    const auto hide = [this](bool hidden) { m_window.setVisible(!hidden); };
    Paused([&] {
        return m_commands.Rewrite(group, m_ui.chkUseEntryPass->isChecked(), m_newEntryPassWord,
                                  S(m_ui.teNewMSG->toPlainText()), m_ui.chkNewAuto->isChecked(),
                                  S(m_ui.teNewName->text()), hide);
    });
    FillGroupCustom();
}

void GroupTabs::SeparateMember()
{
    const std::string member = S(m_ui.cmUser->currentText());
    if (Paused([&] { return m_commands.SeparateMember(member); }))
        FillGroupCustom();
}

void GroupTabs::Entrust()
{
    const std::string group = TrimSpaces(m_state.CurrentUser.GroupName);
    const std::string member = S(m_ui.cmUser->currentText());
    if (Paused([&] { return m_commands.Entrust(group, member); }))
        ShowCustomTab(false);
}

void GroupTabs::Resign()
{
    const std::string group = TrimSpaces(m_state.CurrentUser.GroupName);
    if (Paused([&] { return m_commands.Resign(group); }))
        ShowCustomTab(false);
}

void GroupTabs::BreakUp()
{
    const std::string group = TrimSpaces(m_state.CurrentUser.GroupName);
    if (Paused([&] { return m_commands.BreakUp(group); }))
        ShowCustomTab(false);
}

} // namespace kalvora
