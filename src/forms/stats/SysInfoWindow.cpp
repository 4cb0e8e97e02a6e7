#include "forms/stats/SysInfoWindow.h"

#include "base/ProgramVersion.h"
#include "forms/stats/ValueLabel.h"
#include "platform/Clock.h"
#include "runtime/OpenWindowFlags.h"
#include "runtime/RunState.h"
#include "shell/WindowPlacement.h"
#include "stats/SystemInfo.h"
#include "ui_SysInfoWindow.h"

#include <QGraphicsDropShadowEffect>

namespace kalvora {
namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QString LogoText()
{
    static const char* const colors[] = {"#d00000", "#e07000", "#c0a000", "#00a000",
                                         "#0060d0", "#6000c0", "#c000a0"};
    const QString name = QStringLiteral("Kalvora");
    QString html;
    for (int i = 0; i < name.size(); ++i)
        html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(QLatin1String(colors[i % 7]), name.at(i));
    return html;
}

} // namespace

SysInfoWindow::SysInfoWindow(const RunState& state, Clock& clock, OpenWindowFlags& flags,
                             QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<::Ui::fSysInfo>()), m_state(state), m_clock(clock),
      m_flags(flags)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    QFont logoFont = m_ui->lLogo->font();
    logoFont.setPointSize(logoFont.pointSize() * 2);
    logoFont.setBold(true);
    logoFont.setItalic(true);
    m_ui->lLogo->setFont(logoFont);
    m_ui->lLogo->setTextFormat(Qt::RichText);
    m_ui->lLogo->setText(LogoText());
    auto* shadow = new QGraphicsDropShadowEffect(m_ui->lLogo);
    shadow->setColor(Qt::gray);
    shadow->setOffset(3, 3);
    shadow->setBlurRadius(0);
    m_ui->lLogo->setGraphicsEffect(shadow);
    m_ui->lVersion->setText(
        QStringLiteral("Version %1  for Windows95").arg(QLatin1String(kProgramVersion)));

    Fill();
    m_flags.Set(WindowFlag::SysInfo, true);
    m_timInfo.setInterval(1000);
    connect(&m_timInfo, &QTimer::timeout, this, &SysInfoWindow::Refresh);
    m_timInfo.start();
    adjustSize();
    CenterForm(*this, nullptr, false);
}

SysInfoWindow::~SysInfoWindow()
{
    m_flags.Set(WindowFlag::SysInfo, false);
}

void SysInfoWindow::Fill()
{
    const SystemInfoText info = DescribeUnit(UnitTotals(m_state), m_clock.Now());
    ShowValue(*m_ui->Label_3, Text(info.starts));
    ShowValue(*m_ui->Label_9, Text(info.downs));
    ShowValue(*m_ui->Label_0, Text(info.downShare));
    ShowValue(*m_ui->Label_4, Text(info.total.hours));
    ShowValue(*m_ui->Label_5, Text(info.total.minutes));
    ShowValue(*m_ui->Label_6, Text(info.total.seconds));
    ShowValue(*m_ui->Label_7, Text(info.startInstant));
    if (info.firstDay) {
        m_ui->Label_8->hide();
        m_ui->lDay2->hide();
        m_ui->lDay1->setText(QStringLiteral("測定開始日です。"));
    } else {
        ShowValue(*m_ui->Label_8, Text(info.dayNumber));
    }
}

void SysInfoWindow::Refresh()
{
    const TotalTimeText total = TotalTime(UnitTotals(m_state).Time);
    ShowValue(*m_ui->Label_4, Text(total.hours));
    ShowValue(*m_ui->Label_5, Text(total.minutes));
    ShowValue(*m_ui->Label_6, Text(total.seconds));
}

} // namespace kalvora
