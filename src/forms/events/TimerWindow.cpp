#include "forms/events/TimerWindow.h"

#include "runtime/OpenWindowFlags.h"
#include "runtime/Ui.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"
#include "ui_TimerWindow.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>

namespace kalvora {
namespace {

constexpr const char* kOwner = "fTimer";
constexpr const char* kSoundFilters =
    "MCI Files(*.wav & *.mid)|*.wav;*.mid|Wave Files(*.wav)|*.wav|MIDI Files(*.mid)|*.mid";
constexpr const char* kProgramFilters = "実行ファイル(*.exe)|*.exe";

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Only the keys "0" to "9" reach a number box; Backspace and the editing keys pass.
class DigitKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString typed = key->text();
            // Shortcuts (select all, paste) keep their meaning, whatever text they carry.
            if (key->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier))
                return false;
            if (!typed.isEmpty() && typed.at(0).isPrint() &&
                !(typed.size() == 1 && typed.at(0).isDigit() && typed.at(0) < QChar(0x80)))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QFileDialog* MakeFileChooser(QWidget* owner, const QString& title, const std::string& filters,
                             const QString& start)
{
    auto* dialog = new QFileDialog(owner, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The descriptions keep their own "(*.*)": show them as they are, without Qt's patterns.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    QStringList list;
    for (const std::string& filter : ChooserFilters(filters))
        list.push_back(Q(filter));
    dialog->setNameFilters(list);
    if (!start.isEmpty()) {
        const QFileInfo info(start);
        dialog->setDirectory(info.absolutePath());
        // Qt lists a preselected file whatever the filter says, so a start that the first
        // filter does not take (Registry.db beside the sounds) only gives the folder.
        const QString& first = list.front();
        const qsizetype open = first.lastIndexOf(QLatin1Char('('));
        const QStringList patterns = first.mid(open + 1, first.size() - open - 2)
                                         .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (QDir::match(patterns, info.fileName()))
            dialog->selectFile(info.fileName());
    }
    return dialog;
}

TimerWindow::TimerWindow(EventTable table, Ui& ui, OpenWindowFlags& flags, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      m_ui(std::make_unique<::Ui::fTimer>()), m_table(std::move(table)), m_messages(ui),
      m_flags(flags)
{
    m_ui->setupUi(this);
    m_chooser = [this](const QString& title, const std::string& filters, const QString& start) {
        QFileDialog* dialog = MakeFileChooser(this, title, filters, start);
        const bool chosen = dialog->exec() == QDialog::Accepted;
        const QString file = chosen && !dialog->selectedFiles().isEmpty()
                                 ? dialog->selectedFiles().front()
                                 : QString();
        delete dialog;
        return file;
    };
    for (const char* day : kEventDayWords)
        m_ui->cmTime->addItem(Q(day));
    m_ui->cmTime->setCurrentIndex(0);
    {
        const QSignalBlocker blocker(m_ui->teMSG);
        m_ui->teMSG->setPlainText(Q(MessageFromStored(kDefaultEventMessage)));
    }

    auto* digits = new DigitKeys(this);
    for (const auto& [box, bar] : NumberBoxes()) {
        box->installEventFilter(digits);
        box->setText(QString::number(bar->value()));
        connect(bar, &QScrollBar::valueChanged, box,
                [box](int value) { box->setText(QString::number(value)); });
        connect(box, &QLineEdit::textEdited, this, [this, box, bar] { Mirror(*box, *bar); });
        connect(box, &QLineEdit::editingFinished, this, [box, bar] { Agree(*box, *bar); });
    }
    connect(m_ui->HScr, &QScrollBar::valueChanged, this, [this](int value) {
        m_ui->lTime->setText(QString::number(value) + QStringLiteral("秒間"));
    });
    // Qt's own exclusivity looks at every radio button below the window, so a checked sound
    // kind would let a screen reader's Toggle uncheck the mode; a group keeps one checked.
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_ui->opMode_0);
    modes->addButton(m_ui->opMode_1);
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* kind : {m_ui->opSound_0, m_ui->opSound_1, m_ui->opSound_2, m_ui->opSound_3})
        kinds->addButton(kind);
    // The state, not the click: a keyboard or a screen reader chooses the mode as well.
    connect(m_ui->opMode_0, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        m_ui->sScr_0->setValue(12);
        m_ui->sScr_1->setValue(0);
    });
    connect(m_ui->opMode_1, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        m_ui->sScr_0->setValue(0);
        m_ui->sScr_1->setValue(0);
    });
    for (QCheckBox* box : {m_ui->chkMSG, m_ui->chkSound, m_ui->chkExecute, m_ui->chkStop})
        connect(box, &QCheckBox::toggled, this, &TimerWindow::UpdateEnabling);
    for (QRadioButton* kind : {m_ui->opSound_0, m_ui->opSound_1, m_ui->opSound_2, m_ui->opSound_3})
        connect(kind, &QRadioButton::toggled, this, &TimerWindow::ChooseKind);
    connect(m_ui->lstTime, &QListWidget::currentTextChanged, this, &TimerWindow::Select);
    connect(m_ui->comAdd, &QPushButton::clicked, this, &TimerWindow::Add);
    connect(m_ui->comDel, &QPushButton::clicked, this, &TimerWindow::Delete);
    connect(m_ui->comSound, &QPushButton::clicked, this, [this] {
        const QString file = m_chooser(QStringLiteral("再生されるファイルの指定"), kSoundFilters,
                                       m_ui->teMCIFile->text());
        if (!file.isEmpty()) {
            m_ui->teMCIFile->setText(file);
            m_ui->teMCIFile->setCursorPosition(0);
        }
    });
    connect(m_ui->comExecute, &QPushButton::clicked, this, [this] {
        const QString file = m_chooser(QStringLiteral("実行されるファイルの指定"), kProgramFilters,
                                       m_ui->teExecute->text());
        if (!file.isEmpty())
            m_ui->teExecute->setText(file);
    });

    ChooseKind();
    UpdateEnabling();
    for (const std::string& key : m_table.Keys())
        m_ui->lstTime->addItem(Q(key));
    if (m_ui->lstTime->count() > 0)
        m_ui->lstTime->setCurrentRow(0);
    UpdateEnabling();
    m_flags.Set(WindowFlag::Timer, true);
    WindowRegistry::Register(*this);
    // Centred at the size it shows, not at the size a widget has before its layout ran.
    adjustSize();
    CenterForm(*this, nullptr, false);
}

TimerWindow::~TimerWindow()
{
    m_flags.Set(WindowFlag::Timer, false);
    WindowRegistry::Unregister(*this);
}

void TimerWindow::Mirror(QLineEdit& box, QScrollBar& bar)
{
    const NumberBoxText rewritten =
        RewriteNumberBox(box.text().toStdString(), bar.minimum(), bar.maximum());
    box.setText(Q(rewritten.text));
    // Below the range (a 0 on the way to another number) the bar takes its minimum, which the
    // box shows once the edit ends; the bar is what is stored.
    const QSignalBlocker blocker(&bar);
    bar.setValue(rewritten.scroll.value_or(bar.minimum()));
}

void TimerWindow::Agree(QLineEdit& box, const QScrollBar& bar)
{
    const QString value = QString::number(bar.value());
    if (box.text() != value)
        box.setText(value);
}

void TimerWindow::UpdateEnabling()
{
    m_ui->teMSG->setEnabled(m_ui->chkMSG->isChecked());
    const bool sound = m_ui->chkSound->isChecked();
    m_ui->frmSound->setEnabled(sound);
    m_ui->stKind->setEnabled(sound);
    m_ui->teExecute->setEnabled(m_ui->chkExecute->isChecked());
    m_ui->comExecute->setEnabled(m_ui->chkExecute->isChecked());
    m_ui->HScr->setEnabled(!m_ui->chkStop->isChecked());
    m_ui->lTime->setEnabled(!m_ui->chkStop->isChecked());
    m_ui->comAdd->setEnabled(m_ui->chkMSG->isChecked() || sound || m_ui->chkExecute->isChecked());
    m_ui->comDel->setEnabled(m_ui->lstTime->count() > 0);
}

void TimerWindow::ChooseKind()
{
    m_ui->frmTime->setEnabled(!m_ui->opSound_2->isChecked());
    m_ui->stKind->setCurrentIndex(m_ui->opSound_1->isChecked()   ? 1
                                  : m_ui->opSound_2->isChecked() ? 2
                                                                 : 0);
}

void TimerWindow::Select(const QString& keyText)
{
    if (keyText.isEmpty())
        return;
    const std::string key = keyText.toStdString();
    const EventKey parsed = ParseEventKey(key);
    (parsed.direct ? m_ui->opMode_0 : m_ui->opMode_1)->setChecked(true);
    if (parsed.day >= 0)
        m_ui->cmTime->setCurrentIndex(parsed.day);
    m_ui->sScr_0->setValue(parsed.hour);
    m_ui->sScr_1->setValue(parsed.minute);

    const TimeEvent event = m_table.Load(key);
    const bool message = !QString::fromStdString(event.message).trimmed().isEmpty();
    m_ui->chkMSG->setChecked(message);
    if (message)
        m_ui->teMSG->setPlainText(Q(MessageFromStored(event.message)));
    m_ui->chkSound->setChecked(!event.sound.empty());
    if (!event.sound.empty()) {
        const EventSound sound = ParseEventSound(event.sound);
        switch (sound.kind) {
        case SoundKind::Wave:
        case SoundKind::Midi:
            (sound.kind == SoundKind::Wave ? m_ui->opSound_0 : m_ui->opSound_3)->setChecked(true);
            m_ui->teMCIFile->setText(Q(sound.path));
            break;
        case SoundKind::Cd:
            m_ui->opSound_1->setChecked(true);
            m_ui->sTrack_0->setValue(sound.firstTrack);
            m_ui->sTrack_1->setValue(sound.lastTrack);
            break;
        case SoundKind::Beep:
            m_ui->opSound_2->setChecked(true);
            m_ui->sBeep->setValue(sound.beeps);
            break;
        }
        if (sound.kind != SoundKind::Beep) {
            m_ui->chkStop->setChecked(sound.seconds == 0);
            if (sound.seconds != 0)
                m_ui->HScr->setValue(sound.seconds);
        }
    }
    m_ui->chkExecute->setChecked(!event.program.empty());
    if (!event.program.empty())
        m_ui->teExecute->setText(Q(event.program));
    m_ui->comDel->setEnabled(true);
}

std::array<std::pair<QLineEdit*, QScrollBar*>, 5> TimerWindow::NumberBoxes() const
{
    return {{{m_ui->teTime_0, m_ui->sScr_0},
             {m_ui->teTime_1, m_ui->sScr_1},
             {m_ui->teTrack_0, m_ui->sTrack_0},
             {m_ui->teTrack_1, m_ui->sTrack_1},
             {m_ui->teBeep, m_ui->sBeep}}};
}

TimeEvent TimerWindow::Shown() const
{
    TimeEvent event;
    if (m_ui->chkMSG->isChecked())
        event.message = MessageToStored(m_ui->teMSG->toPlainText().toStdString());
    if (m_ui->chkSound->isChecked()) {
        EventSound sound;
        sound.seconds = m_ui->chkStop->isChecked() ? 0 : m_ui->HScr->value();
        sound.kind = m_ui->opSound_0->isChecked()   ? SoundKind::Wave
                     : m_ui->opSound_3->isChecked() ? SoundKind::Midi
                     : m_ui->opSound_1->isChecked() ? SoundKind::Cd
                                                    : SoundKind::Beep;
        sound.path = m_ui->teMCIFile->text().toStdString();
        sound.firstTrack = m_ui->sTrack_0->value();
        sound.lastTrack = m_ui->sTrack_1->value();
        sound.beeps = m_ui->sBeep->value();
        event.sound = FormatEventSound(sound);
    }
    if (m_ui->chkExecute->isChecked())
        event.program = m_ui->teExecute->text().toStdString();
    return event;
}

void TimerWindow::Add()
{
    // An edit still open (追加 pressed without leaving the box) ends here, as it is stored.
    for (const auto& [box, bar] : NumberBoxes())
        Agree(*box, *bar);
    // Play stops at the last track, never before the first: show what is stored.
    if (m_ui->sTrack_1->value() < m_ui->sTrack_0->value())
        m_ui->sTrack_1->setValue(m_ui->sTrack_0->value());
    const EventKey key{m_ui->opMode_0->isChecked(), m_ui->cmTime->currentIndex(),
                       m_ui->sScr_0->value(), m_ui->sScr_1->value()};
    const QString text = Q(FormatEventKey(key));
    m_table.Save(text.toStdString(), Shown());
    auto found = m_ui->lstTime->findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) {
        m_ui->lstTime->addItem(text);
        found = m_ui->lstTime->findItems(text, Qt::MatchExactly);
    }
    m_ui->lstTime->setCurrentItem(found.front());
    UpdateEnabling();
}

void TimerWindow::Delete()
{
    QListWidgetItem* item = m_ui->lstTime->currentItem();
    if (!item || m_messages.MessageBox(kOwner, "削除してよろしいですか？", MsgStyle::YesNo) !=
                     MsgAnswer::Yes)
        return;
    m_table.Delete(item->text().toStdString());
    delete item;
    if (m_ui->lstTime->count() > 0)
        m_ui->lstTime->setCurrentRow(0);
    UpdateEnabling();
}

} // namespace kalvora
