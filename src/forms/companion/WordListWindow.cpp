#include "forms/companion/WordListWindow.h"

#include "runtime/OpenWindowFlags.h"
#include "runtime/Ui.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"
#include "ui_WordListWindow.h"

#include <QSignalBlocker>
#include <QStringList>

namespace kalvora {
namespace {

constexpr const char* kOwner = "fPiyoEdit";

} // namespace

WordListWindow::WordListWindow(SettingsStore& store, Ui& ui, OpenWindowFlags& flags,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), m_ui(std::make_unique<::Ui::fPiyoEdit>()), m_editor(store),
      m_messages(ui), m_flags(flags)
{
    m_ui->setupUi(this);
    // Arrow keys choose an item as a click does; a click on the current item reloads it.
    connect(m_ui->lstTalk, &QListWidget::currentRowChanged, this, &WordListWindow::Clicked);
    connect(m_ui->lstTalk, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Clicked(m_ui->lstTalk->row(item)); });
    connect(m_ui->teTalk, &QLineEdit::returnPressed, m_ui->teReturn,
            qOverload<>(&QWidget::setFocus));
    connect(m_ui->teReturn, &QLineEdit::returnPressed, this, &WordListWindow::Add);
    connect(m_ui->comAdd, &QPushButton::clicked, this, &WordListWindow::Add);
    connect(m_ui->comDelete, &QPushButton::clicked, this, &WordListWindow::Delete);
    m_flags.Set(WindowFlag::PiyoEdit, true);
    WindowRegistry::Register(*this);
    if (auto opened = m_editor.Open(); !opened)
        Report(opened.error());
    ShowItems();
    m_ui->teTalk->setFocus();
    CenterForm(*this, nullptr, false);
}

WordListWindow::~WordListWindow()
{
    m_flags.Set(WindowFlag::PiyoEdit, false);
    WindowRegistry::Unregister(*this);
}

void WordListWindow::SetSentence(const QString& sentence)
{
    m_ui->teTalk->setText(sentence);
    m_ui->teTalk->setFocus();
}

WordListWindow::State WordListWindow::SaveState() const
{
    return {m_editor.Selected(), m_ui->teTalk->text(), m_ui->teReturn->text()};
}

void WordListWindow::RestoreState(const State& state)
{
    if (state.selected < static_cast<int>(m_editor.Items().size()))
        m_editor.Select(state.selected);
    m_ui->lstTalk->setCurrentRow(m_editor.Selected());
    m_ui->teTalk->setText(state.sentence);
    m_ui->teReturn->setText(state.answer);
}

void WordListWindow::ShowItems()
{
    QStringList items;
    items.reserve(static_cast<qsizetype>(m_editor.Items().size()));
    for (const std::string& item : m_editor.Items())
        items.push_back(QString::fromStdString(item));
    const QSignalBlocker blocker(m_ui->lstTalk);
    m_ui->lstTalk->clear();
    m_ui->lstTalk->addItems(items);
    m_ui->lstTalk->setCurrentRow(m_editor.Selected());
}

void WordListWindow::ShowBoxes(const WordListEditor::Boxes& boxes)
{
    m_ui->teTalk->setText(QString::fromStdString(boxes.sentence));
    m_ui->teReturn->setText(QString::fromStdString(boxes.answer));
}

void WordListWindow::Clicked(int row)
{
    if (row < 0)
        return;
    auto boxes = m_editor.Click(row);
    if (!boxes) {
        Report(boxes.error());
        return;
    }
    ShowBoxes(*boxes);
    m_ui->teReturn->setFocus();
}

void WordListWindow::Add()
{
    const std::size_t before = m_editor.Items().size();
    auto added =
        m_editor.Add(m_ui->teTalk->text().toStdString(), m_ui->teReturn->text().toStdString());
    if (!added) {
        Report(added.error());
        return;
    }
    if (!*added)
        return;
    {
        const QSignalBlocker blocker(m_ui->lstTalk);
        if (m_editor.Items().size() != before)
            m_ui->lstTalk->insertItem(
                **added,
                QString::fromStdString(m_editor.Items()[static_cast<std::size_t>(**added)]));
        m_ui->lstTalk->setCurrentRow(**added);
    }
    // Selecting the item fills the boxes from the store, as a click does.
    Clicked(**added);
}

void WordListWindow::Delete()
{
    if (m_editor.Selected() < 0)
        return;
    if (m_messages.MessageBox(kOwner, "削除してよろしいですか？", MsgStyle::YesNo) == MsgAnswer::No)
        return;
    const int row = m_editor.Selected();
    auto boxes = m_editor.DeleteSelected();
    if (!boxes) {
        Report(boxes.error());
        return;
    }
    {
        const QSignalBlocker blocker(m_ui->lstTalk);
        delete m_ui->lstTalk->takeItem(row);
        m_ui->lstTalk->setCurrentRow(m_editor.Selected());
    }
    if (*boxes)
        ShowBoxes(**boxes);
}

void WordListWindow::Report(const Error& error)
{
    m_messages.MessageBox(kOwner,
                          "言葉を読み書きできませんでした。\n" + std::to_string(error.code) + " " +
                              error.description,
                          MsgStyle::OkOnly | MsgStyle::Critical);
}

} // namespace kalvora
