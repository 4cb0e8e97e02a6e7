#include "shell/MainForm.h"

#include "shell/FontRelease.h"
#include "shell/TrayIcon.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"
#include "ui_MainForm.h"

#include <QCloseEvent>
#include <QColor>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QTimer>

namespace kalvora {

MainForm::MainForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_ui(std::make_unique<::Ui::fMain>())
{
    m_ui->setupUi(this);
    m_ui->lVersion->setText(QString::fromUtf8(kProgramVersionLine));
    setFixedSize(size());
    setWindowIcon(KalvoraIcon());
    m_ui->picLogo->setPixmap(windowIcon().pixmap(64, 64));

    QFont logo(QStringLiteral("IPAPGothic"));
    logo.setPointSize(30);
    logo.setBold(true);
    logo.setItalic(true);
    m_ui->lLogo->setFont(logo);
    m_ui->lShadow->setFont(logo);
    // Colours by palette: a style sheet would bring in the style-sheet machinery, which stays
    // resident for the rest of the run, for two colours.
    const auto colour = [](QLabel& label, QColor text) {
        QPalette palette = label.palette();
        palette.setColor(QPalette::WindowText, text);
        label.setPalette(palette);
    };
    colour(*m_ui->lLogo, QColor(0xd9, 0x86, 0x1c));
    colour(*m_ui->lShadow, QColor(0x9a, 0x9a, 0x9a));
    m_ui->lLogo->raise();

    WindowRegistry::Register(*this);
}

MainForm::~MainForm()
{
    WindowRegistry::Unregister(*this);
}

void MainForm::ShowSplash(std::int16_t storedVersion, int durationMs)
{
    if (m_splashing)
        return;
    m_splashing = true;
    m_ui->chkRestore->setVisible(kRestorationModeAvailable && storedVersion == kRestorableVersion);
    CenterForm(*this, nullptr, false);
    show();
    raise();
    repaint();

    // The user may tick chkRestore meanwhile, and timers and the DDE server keep running.
    QEventLoop loop;
    QTimer::singleShot(durationMs, &loop, &QEventLoop::quit);
    m_splashLoop = &loop;
    loop.exec();
    m_splashLoop = nullptr;

    hide();
    // Hidden for good: without a native window the caption, rewritten every second, costs the
    // display server and our event loop nothing. Showing the form again makes a new one.
    destroy();
    m_splashing = false;
    if (!m_infoText.isEmpty())
        setWindowTitle(m_infoText);
    QCoreApplication::processEvents();

    // A quiet start draws nothing after the splash, whose fonts would otherwise stay mapped.
    // Asked once the start has had its say: a start window still open (the message window,
    // System Infomation) asks itself when it goes, since only the first release frees what
    // the long-lived widgets' fonts hold.
    QTimer::singleShot(0, this, [] { ReleaseFontCachesWhenQuiet(); });
}

void MainForm::EndSplash()
{
    if (m_splashLoop != nullptr)
        m_splashLoop->quit();
}

bool MainForm::RestoreChecked() const
{
    return !m_ui->chkRestore->isHidden() && m_ui->chkRestore->isChecked();
}

void MainForm::SetInfoText(const QString& text)
{
    if (text == m_infoText)
        return;
    m_infoText = text;
    // The splash keeps its own caption while it is up.
    if (!m_splashing)
        setWindowTitle(text);
    emit InfoTextChanged(text);
}

void MainForm::closeEvent(QCloseEvent* event)
{
    // There is no close box; ending the program goes through "終了" or the session.
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

} // namespace kalvora
