#include "forms/stats/SetupDialog.h"

#include "forms/stats/NumberKeyFilter.h"
#include "forms/stats/ValueLabel.h"
#include "runtime/Ui.h"
#include "shell/WindowCoordinator.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"
#include "storage/RegistryRecords.h"
#include "ui_SetupDialog.h"

#include <QSignalBlocker>

namespace kalvora {
namespace {

// Rewrites a box only when its text changes, so the cursor stays where the user typed.
void Rewrite(QLineEdit& box, const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (box.text() == value)
        return;
    const QSignalBlocker blocker(box);
    box.setText(value);
}

} // namespace

SetupDialog::SetupDialog(SystemRecord& current, const RegistryRecords& registry, Ui& ui,
                         WindowCoordinator& windows, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<::Ui::fSetup>()), m_current(current),
      m_registry(registry), m_messages(ui), m_windows(windows), m_working(current)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    WindowRegistry::Register(*this);

    NumberKeyFilter::Install(*m_ui->teOverLapTime, QStringLiteral("0123456789-"));
    NumberKeyFilter::Install(*m_ui->teMSG, QStringLiteral("0123456789"));
    NumberKeyFilter::Install(*m_ui->teTime, QStringLiteral("0123456789"));
    NumberKeyFilter::Install(*m_ui->tePersent, QStringLiteral("0123456789."));

    connect(m_ui->teOverLapTime, &QLineEdit::textChanged, this, &SetupDialog::OverLapChanged);
    connect(m_ui->teMSG, &QLineEdit::textChanged, this, &SetupDialog::CloseTimeChanged);
    connect(m_ui->HScr, &QScrollBar::valueChanged, this,
            [this](int value) { Rewrite(*m_ui->teMSG, std::to_string(value)); });
    connect(m_ui->chkCloseMSG, &QCheckBox::toggled, this, &SetupDialog::CloseMsgToggled);
    connect(m_ui->teFormat, &QLineEdit::textChanged, this, [this](const QString& text) {
        ShowValue(*m_ui->lFormat, QString::fromStdString(InfoFormatPreview(text.toStdString())));
    });
    QRadioButton* graphs[] = {m_ui->opGraph_0, m_ui->opGraph_1, m_ui->opGraph_2};
    for (int k = 0; k < 3; ++k)
        // The state, not the click: the keyboard and a screen reader's Toggle choose as well.
        connect(graphs[k], &QRadioButton::toggled, this, [this, k](bool on) {
            if (on)
                SelectGraph(k);
        });
    connect(m_ui->HScroll, &QScrollBar::valueChanged, this, [this](int value) {
        m_graph.Scroll(value);
        ShowGraph();
    });
    connect(m_ui->teTime, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::optional<std::string> message = m_graph.TypeSeconds(text.toStdString());
        ShowGraph();
        if (message)
            Tell(*message);
    });
    connect(m_ui->tePersent, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_graph.TypePercent(text.toStdString());
        ShowGraph();
    });
    connect(m_ui->comEnter, &QPushButton::clicked, this, &SetupDialog::accept);
    connect(m_ui->comCancel, &QPushButton::clicked, this, &SetupDialog::reject);

    Load();
    m_windows.ToggleGeneralWindows();
    m_windows.Flags().Set(WindowFlag::Setup, true);
    adjustSize();
    CenterForm(*this, nullptr, false);
}

SetupDialog::~SetupDialog()
{
    // Closed without done(): the program is ending.
    if (!m_closed)
        m_windows.Flags().Set(WindowFlag::Setup, false);
    WindowRegistry::Unregister(*this);
}

void SetupDialog::Load()
{
    m_ui->teOverLapTime->setText(QString::number(m_working.OverLapTime));
    const SetupChoices choices = ChoicesOf(m_working);
    m_ui->chkSysInfo->setChecked(choices.showSysInfo);
    m_ui->chkBackup->setChecked(choices.fileBackup);
    m_ui->chkFreeSpace->setChecked(choices.checkFreeSpace);
    m_ui->chkTimer->setChecked(choices.timer);
    m_ui->chkLockPause->setChecked(choices.lockPause);
    m_ui->chkMSG->setChecked(choices.msg);
    m_ui->chkAI->setChecked(choices.msgAi);
    m_ui->HScr->setValue(choices.closeTenths);
    Rewrite(*m_ui->teMSG, std::to_string(choices.closeTenths));
    m_ui->chkCloseMSG->setChecked(choices.closeMsg);
    CloseMsgToggled(choices.closeMsg);
    m_ui->teFormat->setText(QString::fromStdString(m_working.InfoFormat));
    ShowValue(*m_ui->lFormat, QString::fromStdString(InfoFormatPreview(m_working.InfoFormat)));
    m_ui->opGraph_0->setChecked(true);
    SelectGraph(0);
}

void SetupDialog::OverLapChanged()
{
    const OverLapEdit edit = EditOverLapTime(m_ui->teOverLapTime->text().toStdString());
    m_working.OverLapTime = edit.value;
    Rewrite(*m_ui->teOverLapTime, edit.text);
    if (edit.message)
        Tell(*edit.message);
}

void SetupDialog::CloseTimeChanged()
{
    const CloseTimeEdit edit = EditCloseTime(m_ui->teMSG->text().toStdString());
    // An empty box is being typed into: it is read as the smallest value but left empty.
    if (!m_ui->teMSG->text().isEmpty())
        Rewrite(*m_ui->teMSG, edit.text);
    const QSignalBlocker blocker(m_ui->HScr);
    m_ui->HScr->setValue(edit.tenths);
}

void SetupDialog::CloseMsgToggled(bool on)
{
    m_ui->teMSG->setEnabled(on);
    m_ui->HScr->setEnabled(on);
}

void SetupDialog::SelectGraph(int graph)
{
    m_graph.Select(graph);
    ShowGraph();
}

void SetupDialog::ShowGraph()
{
    Rewrite(*m_ui->teTime, m_graph.SecondsText());
    Rewrite(*m_ui->tePersent, m_graph.PercentText());
    const QSignalBlocker blocker(m_ui->HScroll);
    m_ui->HScroll->setValue(m_graph.ScrollValue());
}

void SetupDialog::Tell(const std::string& text)
{
    m_messages.MessageBox("fSetup", text);
}

SetupChoices SetupDialog::Choices() const
{
    SetupChoices choices;
    choices.showSysInfo = m_ui->chkSysInfo->isChecked();
    choices.closeMsg = m_ui->chkCloseMSG->isChecked();
    choices.closeTenths = m_ui->HScr->value();
    choices.infoFormat = m_ui->teFormat->text().toStdString();
    choices.fileBackup = m_ui->chkBackup->isChecked();
    choices.checkFreeSpace = m_ui->chkFreeSpace->isChecked();
    choices.timer = m_ui->chkTimer->isChecked();
    choices.lockPause = m_ui->chkLockPause->isChecked();
    choices.msg = m_ui->chkMSG->isChecked();
    choices.msgAi = m_ui->chkAI->isChecked();
    return choices;
}

void SetupDialog::accept()
{
    const SystemRecord updated = AppliedSetup(m_current, m_working, Choices());
    if (const Status written = m_registry.WriteSystem(updated); !written) {
        m_messages.MessageBox("fSetup",
                              "設定を保存できません。設定は変更されていません。\n" +
                                  written.error().description,
                              MsgStyle::OkOnly | MsgStyle::Critical);
        return;
    }
    m_current = updated;
    QDialog::accept();
}

void SetupDialog::done(int result)
{
    QDialog::done(result);
    if (m_closed)
        return;
    m_closed = true;
    if (!m_windows.SessionEnding())
        m_windows.ToggleGeneralWindows();
    m_windows.Flags().Set(WindowFlag::Setup, false);
}

} // namespace kalvora
