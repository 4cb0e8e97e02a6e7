#include "forms/diary/DiaryWindow.h"

#include "runtime/Ui.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"
#include "ui_DiaryWindow.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStringList>

namespace kalvora {
namespace {

constexpr const char* kOwner = "fDiary";

QStringList ToStrings(const std::vector<std::string>& items)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items)
        list.push_back(QString::fromStdString(item));
    return list;
}

void ShowList(QComboBox& box, const std::vector<std::string>& items, int index)
{
    const QSignalBlocker blocker(&box);
    box.clear();
    box.addItems(ToStrings(items));
    box.setCurrentIndex(index);
}

} // namespace

std::string DiaryTextFromBox(const QString& boxText)
{
    QString text = boxText;
    // The document keeps paragraphs and Shift+Enter's line breaks apart; both are line breaks.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toStdString();
}

QString DiaryTextForBox(const std::string& stored)
{
    QString text = QString::fromStdString(stored);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

DiaryWindow::DiaryWindow(const DiaryBook& book, Clock& clock, std::int32_t startYear, Ui& ui,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), m_ui(std::make_unique<::Ui::fDiary>()),
      m_page(book, clock, startYear), m_messages(ui)
{
    m_ui->setupUi(this);
    QLineEdit* year = m_ui->cmDate_0->lineEdit();
    year->setMaxLength(4);
    year->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), year));
    year->setAttribute(Qt::WA_InputMethodEnabled, false);
    year->installEventFilter(this);
    m_ui->cmDate_0->installEventFilter(this);

    connect(m_ui->cmDate_0, &QComboBox::activated, this,
            [this](int index) { Cascade([this, index] { return m_page.ChooseYear(index); }); });
    connect(m_ui->cmDate_1, &QComboBox::activated, this,
            [this](int index) { Cascade([this, index] { return m_page.ChooseMonth(index); }); });
    connect(m_ui->cmDate_2, &QComboBox::activated, this,
            [this](int index) { Cascade([this, index] { return m_page.ChooseDay(index); }); });
    connect(m_ui->teDiary, &QPlainTextEdit::textChanged, this, &DiaryWindow::TextChanged);
    connect(m_ui->comDelete, &QPushButton::clicked, this, &DiaryWindow::Delete);

    WindowRegistry::Register(*this);
    Cascade([this] { return m_page.Open(); });
    CenterForm(*this, nullptr, false);
}

DiaryWindow::~DiaryWindow()
{
    WindowRegistry::Unregister(*this);
}

void DiaryWindow::Cascade(const std::function<Status()>& step)
{
    m_messages.PushPointer(kPointerHourglass);
    const Status done = step();
    ShowPage();
    m_messages.PopPointer();
    if (!done)
        Report(done.error());
}

void DiaryWindow::ShowPage()
{
    ShowList(*m_ui->cmDate_0, m_page.Years(), m_page.YearIndex());
    ShowList(*m_ui->cmDate_1, m_page.Months(), m_page.MonthIndex());
    ShowList(*m_ui->cmDate_2, m_page.Days(), m_page.DayIndex());
    {
        const QSignalBlocker blocker(m_ui->teDiary);
        m_ui->teDiary->setPlainText(DiaryTextForBox(m_page.Text()));
    }
    m_ui->teDiary->setFocus();
}

void DiaryWindow::TextChanged()
{
    auto edited = m_page.Edit(DiaryTextFromBox(m_ui->teDiary->document()->toRawText()));
    if (!edited) {
        Report(edited.error());
        return;
    }
    if (edited->dayItemChanged) {
        // Only the item's text changes: the box, its caret and its selection stay as typed.
        const QSignalBlocker blocker(m_ui->cmDate_2);
        m_ui->cmDate_2->setItemText(
            m_page.DayIndex(),
            QString::fromStdString(m_page.Days()[static_cast<std::size_t>(m_page.DayIndex())]));
    }
    if (edited->textReplaced) {
        const QSignalBlocker blocker(m_ui->teDiary);
        m_ui->teDiary->setPlainText(DiaryTextForBox(m_page.Text()));
    }
}

void DiaryWindow::Delete()
{
    if (m_messages.MessageBox(kOwner, "日記を捨ててよろしいですか？", MsgStyle::YesNo) ==
        MsgAnswer::No)
        return;
    m_ui->teDiary->clear();
}

bool DiaryWindow::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* year = m_ui->cmDate_0->lineEdit();
    // Keys reach the combo box, the focus widget, which hands them to its line edit past any
    // filter there; a key sent to the line edit itself is judged the same way.
    if ((watched == m_ui->cmDate_0 || watched == year) && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
            const std::string text = year->text().toStdString();
            Cascade([this, text] { return m_page.EnterYear(text); });
            return true;
        }
        const QString typed = key.text();
        // Arrows, Delete, Tab and shortcuts are no characters; only Backspace is one.
        if (typed.isEmpty() ||
            key.modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier) ||
            (!typed.at(0).isPrint() && key.key() != Qt::Key_Backspace))
            return false;
        const bool digitOrBackspace = key.key() == Qt::Key_Backspace ||
                                      (typed.size() == 1 && typed.at(0) >= QLatin1Char('0') &&
                                       typed.at(0) <= QLatin1Char('9'));
        const int selected = static_cast<int>(year->selectedText().size());
        return !AcceptsYearKey(digitOrBackspace, static_cast<int>(year->text().size()), selected);
    }
    if ((watched == year || watched == m_ui->cmDate_0) && event->type() == QEvent::FocusOut &&
        static_cast<const QFocusEvent&>(*event).reason() != Qt::PopupFocusReason)
        LeaveYear();
    return QWidget::eventFilter(watched, event);
}

void DiaryWindow::LeaveYear()
{
    // Leaving on the year already chosen changes nothing, the text and its caret included.
    auto left = m_page.LeaveYear(m_ui->cmDate_0->lineEdit()->text().toStdString());
    if (left && !*left) {
        const QSignalBlocker blocker(m_ui->cmDate_0);
        m_ui->cmDate_0->setCurrentIndex(m_page.YearIndex());
        m_ui->cmDate_0->setEditText(m_ui->cmDate_0->currentText());
        return;
    }
    Cascade([&left]() -> Status {
        if (!left)
            return std::unexpected(left.error());
        return {};
    });
}

void DiaryWindow::Report(const Error& error)
{
    m_messages.MessageBox(kOwner,
                          "日記を読み書きできませんでした。\n" + std::to_string(error.code) + " " +
                              error.description,
                          MsgStyle::OkOnly | MsgStyle::Critical);
}

} // namespace kalvora
