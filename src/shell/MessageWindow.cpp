#include "shell/MessageWindow.h"

#include "runtime/OpenWindowFlags.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"
#include "storage/SystemRecords.h"
#include "ui_MessageWindow.h"

#include <QCloseEvent>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <limits>

namespace kalvora {

MessageWindow::MessageWindow(OpenWindowFlags& flags, SystemSource system, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ui(std::make_unique<::Ui::fMSG>()),
      m_timClose(new QTimer(this)), m_flags(flags), m_system(std::move(system))
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Lines arrive from timers while the user works elsewhere; showing them must not take the
    // keyboard away.
    setAttribute(Qt::WA_ShowWithoutActivating);

    QFont font = m_ui->teMSG->font();
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    font.setPointSizeF(9.75);
    m_ui->teMSG->setFont(font);

    m_timClose->setObjectName(QStringLiteral("timClose"));
    m_timClose->setSingleShot(true);
    connect(m_timClose, &QTimer::timeout, this, &MessageWindow::CloseTimeUp);
    connect(m_ui->comManual, &QPushButton::clicked, this, &MessageWindow::StopCountdownByHand);

    CenterForm(*this, nullptr, false);
    SetTopmost(*this);
    m_flags.Set(WindowFlag::Message, true);
    WindowRegistry::Register(*this);
}

MessageWindow::~MessageWindow()
{
    WindowRegistry::Unregister(*this);
}

QString MessageWindow::NormalizeLineEnds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void MessageWindow::ShowLine(const QString& text, std::optional<int> closeMs)
{
    m_timClose->stop();

    // Every line begins with a line break, so the first line of a fresh window is empty.
    const QString line = QLatin1Char('\n') + NormalizeLineEnds(text);
    if (m_burst < kDirectLines && m_pending.isEmpty())
        InsertAtEnd(line);
    else
        m_pending += line;
    ++m_burst;
    if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_flushQueued = false;
            m_burst = 0;
            FlushPending();
        });
    }

    show();

    if (!m_system().CloseMSG)
        return;
    const int ms = closeMs.value_or(DefaultCloseMs());
    if (ms > 0) {
        m_ui->comManual->setEnabled(true);
        m_timClose->start(ms);
    } else {
        m_ui->comManual->setEnabled(false);
    }
}

QString MessageWindow::Text() const
{
    FlushPending();
    return m_ui->teMSG->toPlainText();
}

void MessageWindow::InsertAtEnd(const QString& text) const
{
    QPlainTextEdit* box = m_ui->teMSG;
    box->moveCursor(QTextCursor::End);
    box->insertPlainText(text);
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

void MessageWindow::FlushPending() const
{
    if (m_pending.isEmpty())
        return;
    InsertAtEnd(m_pending);
    m_pending.clear();
}

int MessageWindow::DefaultCloseMs() const
{
    const double ms = static_cast<double>(m_system().CloseMSGTime) * 1000.0;
    if (!(ms > 0.0))
        return 0;
    if (ms >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::lround(ms));
}

void MessageWindow::StopCountdownByHand()
{
    m_timClose->stop();
    m_ui->comManual->setEnabled(false);
}

void MessageWindow::CloseTimeUp()
{
    // The user may have switched automatic closing off while the countdown ran.
    if (!m_system().CloseMSG)
        return;
    close();
}

void MessageWindow::closeEvent(QCloseEvent* event)
{
    m_timClose->stop();
    m_flags.Set(WindowFlag::Message, false);
    WindowRegistry::Unregister(*this);
    event->accept();
    emit Closed();
}

} // namespace kalvora
