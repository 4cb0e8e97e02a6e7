#include "forms/stats/StatsGraphWindow.h"

#include "forms/stats/ValueLabel.h"
#include "platform/Clock.h"
#include "runtime/RunState.h"
#include "runtime/Ui.h"
#include "shell/WindowCoordinator.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"
#include "stats/Aggregation.h"
#include "storage/RecordFile.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace kalvora {

StatsGraphWindow::StatsGraphWindow(GraphPeriod period, WindowFlag flag, StatsServices services,
                                   QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                          Qt::WindowTitleHint),
      m_services(services), m_period(period), m_flag(flag), m_setMaxValue(StandardMaxOf(period)),
      m_link(StandardMaxOf(period), {[this] { ShowNotice(); }, [this] { Redraw(); }}),
      m_image(GeometryOf(period).width, GeometryOf(period).height)
{
    m_refresh.setInterval(1000);
    connect(&m_refresh, &QTimer::timeout, this, &StatsGraphWindow::RefreshTick);
}

StatsGraphWindow::~StatsGraphWindow() = default;

void StatsGraphWindow::Wire()
{
    m_designCaption = windowTitle();
    setFixedSize(size());
    WindowRegistry::Register(*this);
    m_picture = findChild<QLabel*>(QStringLiteral("picGraph"));
    m_scroll = findChild<QScrollBar*>(QStringLiteral("HScroll"));
    m_max = findChild<QLineEdit*>(QStringLiteral("teGraphMax"));
    m_percent = findChild<QLineEdit*>(QStringLiteral("teGraphPersent"));
    m_scroll->setRange(0, AxisLink::kScrollMax);
    m_scroll->setSingleStep(AxisLink::kScrollSmall);
    m_scroll->setPageStep(AxisLink::kScrollLarge);
    m_scroll->setValue(AxisLink::kScrollStandard);
    m_max->setText(QString::fromStdString(m_link.MaxText()));
    m_percent->setText(QString::fromStdString(m_link.PercentText()));
    m_picture->setFixedSize(m_image.Width(), m_image.Height());
    m_picture->installEventFilter(this);
    m_max->installEventFilter(this);
    m_percent->installEventFilter(this);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        m_link.ScrollChanged(value);
        Sync();
    });
    // textChanged, not textEdited: a paste and the menu's value go the same way as typing.
    connect(m_max, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_link.MaxTextChanged(text.toStdString());
        Sync();
    });
    // The percent box moves the others as it is typed into, but is written as "0.00" only
    // once the edit is finished: rewritten on each key, "75" would become "7.00" at the "7".
    connect(m_percent, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_link.PercentTextChanged(text.toStdString());
        Sync(false);
    });
    connect(m_percent, &QLineEdit::editingFinished, this, [this] { Sync(); });
    BuildMenu();
    Present();
}

void StatsGraphWindow::BuildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(m_period == GraphPeriod::Month ? QStringLiteral("mtkind")
                                                         : QStringLiteral("mtKind"));
    auto* kinds = new QActionGroup(m_menu);
    const QString kindTexts[] = {QStringLiteral("棒グラフ"), QStringLiteral("折れ線グラフ")};
    for (int i = 0; i < 2; ++i) {
        QAction* action = m_menu->addAction(kindTexts[i]);
        action->setObjectName(QStringLiteral("mGraphs_%1").arg(i));
        action->setCheckable(true);
        action->setChecked(i == 0);
        kinds->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] {
            m_kind = i == 0 ? GraphKind::Bar : GraphKind::Line;
            RefreshToday(false);
            Redraw();
        });
    }
    m_menu->addSeparator();
    QAction* setMax = m_menu->addAction(QStringLiteral("最大値に設定"));
    setMax->setObjectName(m_period == GraphPeriod::Day ? QStringLiteral("mGraphMaxMe")
                                                       : QStringLiteral("mSetGraphMax"));
    connect(setMax, &QAction::triggered, this, [this] { SetGraphMax(m_setMaxValue); });
    if (m_period == GraphPeriod::Year) {
        QMenu* normal = m_menu->addMenu(QStringLiteral("最大値を標準に戻す"));
        normal->setObjectName(QStringLiteral("mtSetGraphMaxNumal"));
        for (const int days : {31, 30, 29, 28}) {
            QAction* a = normal->addAction(QStringLiteral("%1日").arg(days));
            a->setObjectName(QStringLiteral("mSetGraphMaxNumal%1").arg(days));
            connect(a, &QAction::triggered, this,
                    [this, days] { SetGraphMax(std::int64_t{days} * 86400); });
        }
    } else {
        QAction* normal = m_menu->addAction(QStringLiteral("最大値を標準に戻す"));
        normal->setObjectName(m_period == GraphPeriod::Day ? QStringLiteral("mGraphMaxNumal")
                                                           : QStringLiteral("mSetGraphMaxNumal"));
        connect(normal, &QAction::triggered, this,
                [this] { m_scroll->setValue(AxisLink::kScrollStandard); });
    }
}

void StatsGraphWindow::SetGraphMax(std::int64_t seconds)
{
    m_max->setText(QString::number(seconds));
}

void StatsGraphWindow::Sync(bool percentToo)
{
    const QString max = QString::fromStdString(m_link.MaxText());
    const QString percent = QString::fromStdString(m_link.PercentText());
    if (m_max->text() != max) {
        const QSignalBlocker blocker(m_max);
        m_max->setText(max);
    }
    if (percentToo && m_percent->text() != percent) {
        const QSignalBlocker blocker(m_percent);
        m_percent->setText(percent);
    }
    if (m_scroll->value() != m_link.ScrollValue()) {
        const QSignalBlocker blocker(m_scroll);
        m_scroll->setValue(m_link.ScrollValue());
    }
}

void StatsGraphWindow::Load()
{
    m_services.ui.PushPointer(kPointerHourglass);
    CenterForm(*this, nullptr, false);
    BeginProgress();
    m_link.SetGraphScale(static_cast<float>(StoredMax()) /
                         static_cast<float>(StandardMaxOf(m_period)));
    m_setMaxValue = StandardMaxOf(m_period);
    LoadLists();
    SetGraphMax(StoredMax());
    Redraw();
    // Also with no record at all: the progress window never stays behind.
    EndProgress();
    m_services.ui.ResetPointer();
    m_refresh.start();
    m_services.windows.Flags().Set(m_flag, true);
    show();
}

void StatsGraphWindow::BeginProgress()
{
    if (m_progressShown)
        return;
    m_services.ui.ShowProgress(objectName().toStdString(), "表示中", false);
    m_progressShown = true;
}

void StatsGraphWindow::EndProgress()
{
    if (!m_progressShown)
        return;
    m_services.ui.CloseProgress();
    m_progressShown = false;
}

std::vector<DayRecord> StatsGraphWindow::ReadRecords(const char* stage)
{
    // One read for the whole stage: the bar shows it done, there is no repaint per record.
    if (m_progressShown)
        m_services.ui.BeginStage(stage);
    std::vector<DayRecord> records = ReadUnitRecords(m_services.records);
    if (m_progressShown) {
        const int count = static_cast<int>(std::max<std::size_t>(records.size(), 1));
        m_services.ui.SetProgress(count, 1, count);
        m_services.ui.EndStage();
    }
    return records;
}

TodayOverlay StatsGraphWindow::Today() const
{
    return TodayOverlay{m_services.clock.Now(), m_services.state.UnitToday()};
}

void StatsGraphWindow::Fill(QComboBox* box, const std::vector<std::string>& items)
{
    const QSignalBlocker blocker(box);
    box->clear();
    for (const std::string& item : items)
        box->addItem(QString::fromStdString(item));
}

void StatsGraphWindow::SetNumber(QLabel* label, std::int64_t value)
{
    ShowValue(*label, QString::number(value));
}

void StatsGraphWindow::SetCaption(const QString& period)
{
    setWindowTitle(m_designCaption + QStringLiteral(" - [") + period + QStringLiteral("]"));
}

void StatsGraphWindow::Redraw()
{
    if (m_link.GraphScale() == 0.0f)
        return;
    const std::vector<std::int64_t> values = Values();
    DrawGraph(m_image, GeometryOf(m_period, Days()), values, m_kind, m_link.GraphScale(), m_blink);
    m_shown = QImage();
    Present();
}

void StatsGraphWindow::ShowNotice()
{
    const QFontMetrics metrics(font());
    const QString text = QString::fromLatin1(kCanNotComputeText);
    const NoticeBox box =
        DrawCanNotCompute(m_image, metrics.horizontalAdvance(text), metrics.height());
    Present();
    QPainter painter(&m_shown);
    painter.setFont(font());
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(box.textX, box.textY + metrics.ascent(), text);
    painter.end();
    m_picture->setPixmap(QPixmap::fromImage(m_shown));
}

void StatsGraphWindow::Present()
{
    m_shown = QImage(m_image.Width(), m_image.Height(), QImage::Format_RGB32);
    for (int y = 0; y < m_image.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_shown.scanLine(y));
        for (int x = 0; x < m_image.Width(); ++x)
            line[x] = 0xFF000000U | m_image.At(x, y);
    }
    // Device pixels do not change the drawing: the image is enlarged pixel by pixel here, since
    // a label left to scale it itself smooths it.
    const qreal ratio = m_picture ? m_picture->devicePixelRatioF() : 1.0;
    if (ratio != 1.0) {
        m_shown = m_shown.scaled(qRound(m_image.Width() * ratio), qRound(m_image.Height() * ratio),
                                 Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    m_shown.setDevicePixelRatio(ratio);
    if (m_picture)
        m_picture->setPixmap(QPixmap::fromImage(m_shown));
}

void StatsGraphWindow::RefreshTick()
{
    RefreshToday(true);
    Redraw();
    m_blink = !m_blink;
}

void StatsGraphWindow::Clicked(double x, Qt::MouseButton button, const QPoint& global)
{
    const MouseButton b = button == Qt::LeftButton    ? MouseButton::Left
                          : button == Qt::RightButton ? MouseButton::Right
                                                      : MouseButton::Middle;
    const ColumnHit hit = ColumnAt(GeometryOf(m_period, Days()), x, b);
    if (hit.action == ColumnAction::Select) {
        ColumnChosen(hit.column);
    } else if (hit.action == ColumnAction::SetMaxAndMenu) {
        m_setMaxValue = ColumnValue(hit.column);
        m_menu->popup(global);
    }
}

bool StatsGraphWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        Clicked(mouse->position().x(), mouse->button(), mouse->globalPosition().toPoint());
        return true;
    }
    if ((watched == m_max || watched == m_percent) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that type no character (arrows, Enter, Tab, shortcuts such as a paste) keep
        // their meaning: Enter and Tab end the edit.
        if (!text.isEmpty() && text.at(0).isPrint() &&
            key->modifiers().testFlag(Qt::ControlModifier) == false &&
            !IsNumberBoxKey(text.at(0).unicode()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StatsGraphWindow::closeEvent(QCloseEvent* event)
{
    m_refresh.stop();
    StoreMax(m_link.MaxSeconds());
    m_services.windows.Flags().Set(m_flag, false);
    QWidget::closeEvent(event);
}

} // namespace kalvora
