#include "shell/ProgressWindow.h"

#include "platform/qt/WindowWithdrawal.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"
#include "ui_ProgressWindow.h"

#include <QCloseEvent>

#include <algorithm>
#include <chrono>
#include <limits>

namespace kalvora {
namespace {

constexpr int kBottomGap = 8;

int Bottom(const QWidget& widget)
{
    return widget.y() + widget.height();
}

} // namespace

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_ui(std::make_unique<::Ui::fProcess>())
{
    m_ui->setupUi(this);
    // The proportional Japanese face the labels were laid out for, not the generic fallback.
    QFont labels = font();
    labels.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    labels.setPointSize(9);
    setFont(labels);
    CenterForm(*this, nullptr, false);
    WindowRegistry::Register(*this);
}

ProgressWindow::~ProgressWindow()
{
    WindowRegistry::Unregister(*this);
}

void ProgressWindow::SetTitle(const QString& title)
{
    m_ui->lMSG_1->setText(title);
}

void ProgressWindow::RepaintTitle()
{
    m_ui->lMSG_1->repaint();
}

void ProgressWindow::FitToLevel(int level)
{
    const QWidget* lowest = nullptr;
    switch (level) {
    case 1: lowest = m_ui->lMSG_1; break;
    case 2: lowest = m_ui->PBar_2; break;
    case 3: lowest = m_ui->PBar_3; break;
    default: return;
    }
    m_ui->lMSG_2->setVisible(level >= 2);
    m_ui->PBar_2->setVisible(level >= 2);
    m_ui->lMSG_3->setVisible(level >= 3);
    m_ui->PBar_3->setVisible(level >= 3);
    // Qt sizes the client area; the frame comes on top of it.
    setFixedSize(width(), Bottom(*lowest) + kBottomGap);
}

QLabel* ProgressWindow::StageLabel(int level) const
{
    return level == 2 ? m_ui->lMSG_2 : level == 3 ? m_ui->lMSG_3 : nullptr;
}

QProgressBar* ProgressWindow::StageBar(int level) const
{
    return level == 2 ? m_ui->PBar_2 : level == 3 ? m_ui->PBar_3 : nullptr;
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // The window manager may still offer a close; the task owns the window until it ends.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}

ProgressStages::~ProgressStages()
{
    delete m_window.data();
}

void ProgressStages::Show(QWidget* owner, const QString& title, bool closeFirst)
{
    if (closeFirst && m_shown)
        Close();
    m_level = 1;
    if (m_window == nullptr)
        m_window = new ProgressWindow();
    m_window->SetTitle(title);

    // A window that is already hidden (the hidden main form) must stay hidden afterwards.
    if (owner != nullptr && owner->isVisible() && owner != m_window) {
        owner->hide();
        m_hiddenOwners.emplace_back(owner);
    }
    m_window->FitToLevel(m_level);
    SetTopmost(*m_window);
    m_window->show();
    m_window->RepaintTitle();
    m_painted.start();
    m_shown = true;
}

void ProgressStages::BeginStage(const QString& text)
{
    if (!Active())
        return;
    ++m_level;
    QLabel* label = m_window->StageLabel(m_level);
    if (label == nullptr)
        return;
    label->setText(text);
    m_window->FitToLevel(m_level);
    Paint(*label);
    m_window->StageBar(m_level)->setEnabled(false);
}

void ProgressStages::SetStageText(const QString& text)
{
    if (!Active())
        return;
    QLabel* label = m_window->StageLabel(m_level);
    if (label == nullptr)
        return;
    label->setText(text);
    Paint(*label);
    m_window->StageBar(m_level)->setEnabled(false);
}

void ProgressStages::SetProgress(std::optional<int> value, std::optional<int> min,
                                 std::optional<int> max)
{
    QProgressBar* bar = CurrentBar();
    if (bar == nullptr)
        return;
    if (!value && !min && !max) {
        bar->setEnabled(false);
        return;
    }
    int low = min.value_or(bar->minimum());
    int high = max.value_or(bar->maximum());
    if (high <= low) {
        low = std::min(low, std::numeric_limits<int>::max() - 1);
        high = low + 1;
    }
    bar->setRange(low, high);
    // A value outside the range would be dropped silently by the bar; pin it to the nearer end.
    bar->setValue(std::clamp(value.value_or(bar->value()), low, high));
    bar->setEnabled(true);
}

void ProgressStages::EndStage()
{
    if (!Active())
        return;
    --m_level;
    if (m_level <= 0)
        Close();
    else
        m_window->FitToLevel(m_level);
}

void ProgressStages::Close()
{
    if (!m_shown)
        return;
    if (m_window != nullptr) {
        WindowRegistry::Unregister(*m_window);
        m_window->hide();
        m_window->deleteLater();
        m_window = nullptr;
    }
    for (const QPointer<QWidget>& owner : m_hiddenOwners)
        if (owner != nullptr) {
            WaitUntilWithdrawn(*owner, std::chrono::milliseconds(500));
            owner->show();
        }
    m_hiddenOwners.clear();
    m_level = 0;
    m_shown = false;
}

void ProgressStages::Paint(QWidget& widget)
{
    if (m_painted.isValid() && m_painted.elapsed() < kPaintIntervalMs) {
        widget.update();
        return;
    }
    widget.repaint();
    m_painted.start();
}

QProgressBar* ProgressStages::CurrentBar() const
{
    return Active() ? m_window->StageBar(m_level) : nullptr;
}

} // namespace kalvora
