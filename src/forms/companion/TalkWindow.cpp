#include "forms/companion/TalkWindow.h"

#include "runtime/OpenWindowFlags.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"
#include "ui_TalkWindow.h"

#include <QTextCursor>

namespace kalvora {

TalkWindow::TalkWindow(const TalkServices& services, TalkEngine::OpenEditor openEditor,
                       OpenWindowFlags& flags, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ui(std::make_unique<::Ui::fTalk>()),
      m_engine(services, std::move(openEditor)), m_flags(flags)
{
    m_ui->setupUi(this);
    m_ui->teMSG->setPlainText(QStringLiteral("なにかご用ですか？\n"));
    connect(m_ui->teWord, &QLineEdit::returnPressed, this, &TalkWindow::Enter);
    m_flags.Set(WindowFlag::Talk, true);
    WindowRegistry::Register(*this);
    CenterForm(*this, nullptr, false);
}

TalkWindow::~TalkWindow()
{
    m_flags.Set(WindowFlag::Talk, false);
    WindowRegistry::Unregister(*this);
}

QString TalkWindow::Conversation() const
{
    return m_ui->teMSG->toPlainText();
}

void TalkWindow::SetConversation(const QString& text)
{
    m_ui->teMSG->setPlainText(text);
}

void TalkWindow::Enter()
{
    const auto answer = m_engine.Enter(m_ui->teWord->text().toStdString());
    if (!answer)
        return;
    QTextCursor caret = m_ui->teMSG->textCursor();
    caret.movePosition(QTextCursor::End);
    caret.insertText(QString::fromStdString(*answer) + QLatin1Char('\n'));
    m_ui->teMSG->setTextCursor(caret);
    m_ui->teMSG->ensureCursorVisible();
    m_ui->teWord->clear();
}

} // namespace kalvora
