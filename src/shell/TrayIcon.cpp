#include "shell/TrayIcon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kalvora {
namespace {

QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    const double s = size;
    const double line = std::max(1.0, s / 14.0);
    const QColor outline(0x5a, 0x3a, 0x10);
    const QPointF centre(s * 0.54, s * 0.57);
    const double radius = s * 0.40;

    // Tuft on the head, drawn first so the body covers its root.
    p.setPen(QPen(outline, line, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.50, s * 0.20), QPointF(s * 0.44, s * 0.05));
    p.drawLine(QPointF(s * 0.58, s * 0.20), QPointF(s * 0.64, s * 0.06));

    // Beak on the left, pointing out of the face.
    QPainterPath beak;
    beak.moveTo(s * 0.20, s * 0.44);
    beak.lineTo(s * 0.02, s * 0.52);
    beak.lineTo(s * 0.20, s * 0.60);
    beak.closeSubpath();
    p.setPen(QPen(outline, line * 0.6));
    p.setBrush(QColor(0xf0, 0x80, 0x20));
    p.drawPath(beak);

    // The body is the clock face.
    p.setPen(QPen(outline, line));
    p.setBrush(QColor(0xfb, 0xd3, 0x3a));
    p.drawEllipse(centre, radius, radius);

    // Hour marks only where there is room for them.
    if (size >= 32) {
        p.setPen(QPen(outline, line * 0.7, Qt::SolidLine, Qt::RoundCap));
        for (int hour = 0; hour < 12; hour += 3) {
            const double angle = hour * M_PI / 6.0;
            const QPointF dir(std::sin(angle), -std::cos(angle));
            p.drawLine(centre + dir * radius * 0.72, centre + dir * radius * 0.86);
        }
    }

    // Ten past ten-ish: a long hand up, a short hand to the right.
    p.setPen(QPen(outline, line * 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(0.0, -radius * 0.70));
    p.drawLine(centre, centre + QPointF(radius * 0.50, radius * 0.18));

    // The eye, above the beak.
    p.setPen(Qt::NoPen);
    p.setBrush(outline);
    const double eye = std::max(1.0, s / 16.0);
    p.drawEllipse(QPointF(s * 0.30, s * 0.40), eye, eye);
    return pixmap;
}

} // namespace

QIcon KalvoraIcon()
{
    // Drawn once and shared: the program, its windows and the tray take the same pixmaps. Never
    // destroyed, since pixmaps must not outlive the application object.
    static const QIcon* const icon = [] {
        auto* drawn = new QIcon;
        for (const int size : {16, 22, 24, 32, 48, 64})
            drawn->addPixmap(DrawIcon(size));
        return drawn;
    }();
    return *icon;
}

TrayAvailability SystemTrayAvailability()
{
    return [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

TrayIcon::TrayIcon(TrayAvailability available, int pollMs, QObject* parent)
    : QObject(parent), m_available(std::move(available)), m_poll(new QTimer(this)),
      m_pollMs(pollMs), m_notice(new QTimer(this)), m_tipTimer(new QTimer(this))
{
    connect(m_poll, &QTimer::timeout, this, &TrayIcon::LookForTray);
    m_notice->setSingleShot(true);
    connect(m_notice, &QTimer::timeout, this, &TrayIcon::NoticeTimeUp);
    m_tipTimer->setSingleShot(true);
    connect(m_tipTimer, &QTimer::timeout, this, &TrayIcon::WriteFollowedTip);
}

TrayIcon::~TrayIcon()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        RemoveTrayIcon(slot);
}

bool TrayIcon::AddTrayIcon(int slot, const QIcon& icon, const std::optional<QString>& tip)
{
    if (!ValidSlot(slot))
        return false;
    Slot& s = m_slots[static_cast<std::size_t>(slot)];
    if (s.added)
        return true;
    s.wanted = true;
    s.icon = icon;
    s.tip = tip.value_or(QStringLiteral("None"));
    if (Install(s))
        return true;
    // Measuring goes on without the icon; it comes once the desktop has a notification area.
    m_poll->start(m_pollMs);
    // Only the first wait is told: a restart of measurement is not news.
    if (m_noticeMs >= 0 && !m_noticeStarted) {
        m_noticeStarted = true;
        m_notice->start(m_noticeMs);
    }
    return false;
}

bool TrayIcon::Install(Slot& slot)
{
    if (!m_available || !m_available())
        return false;
    auto* native = new QSystemTrayIcon(slot.icon, this);
    native->setToolTip(slot.tip);
    if (m_menu != nullptr)
        native->setContextMenu(m_menu);
    connect(native, &QSystemTrayIcon::activated, this, &TrayIcon::Activated);
    native->show();
    slot.native = native;
    slot.added = true;
    return true;
}

// True while a slot is still waiting.
bool TrayIcon::InstallWaiting()
{
    bool waiting = false;
    for (Slot& slot : m_slots)
        if (slot.wanted && !slot.added && !Install(slot))
            waiting = true;
    if (!waiting)
        m_poll->stop();
    return waiting;
}

void TrayIcon::LookForTray()
{
    if (!InstallWaiting())
        return;
    // A desktop without one (offscreen, a bare X server) may never get one.
    if (m_poll->interval() < kMaxPollMs)
        m_poll->start(std::min(2 * m_poll->interval(), kMaxPollMs));
}

void TrayIcon::NoticeTimeUp()
{
    // One more look first: the next poll may still be far off.
    if (InstallWaiting())
        emit NoNotificationArea();
}

bool TrayIcon::ModifyTrayIcon(int slot, const TrayIconChange& change)
{
    if (!ValidSlot(slot) || (!change.icon && !change.tip))
        return false;
    Slot& s = m_slots[static_cast<std::size_t>(slot)];
    if (change.icon)
        s.icon = *change.icon;
    if (change.tip)
        s.tip = *change.tip;
    if (s.native != nullptr) {
        if (change.icon)
            s.native->setIcon(s.icon);
        if (change.tip)
            s.native->setToolTip(s.tip);
    }
    return true;
}

void TrayIcon::RemoveTrayIcon(int slot)
{
    if (!ValidSlot(slot))
        return;
    Slot& s = m_slots[static_cast<std::size_t>(slot)];
    s.wanted = false;
    s.added = false;
    if (s.native != nullptr) {
        s.native->hide();
        delete s.native.data();
    }
    if (std::ranges::none_of(m_slots, [](const Slot& other) { return other.wanted; }))
        m_poll->stop();
}

bool TrayIcon::IsAdded(int slot) const
{
    return ValidSlot(slot) && m_slots[static_cast<std::size_t>(slot)].added;
}

bool TrayIcon::IsWaiting(int slot) const
{
    if (!ValidSlot(slot))
        return false;
    const Slot& s = m_slots[static_cast<std::size_t>(slot)];
    return s.wanted && !s.added;
}

QString TrayIcon::Tip(int slot) const
{
    return ValidSlot(slot) ? m_slots[static_cast<std::size_t>(slot)].tip : QString();
}

void TrayIcon::FollowText(const QString& text)
{
    m_followedText = text;
    if (m_tipTimer->isActive())
        return; // the waiting refresh takes the newest text
    // A refresh held back waits for the same gap, not for the full second: otherwise it would
    // stay a little under a second before the next text and hold that one back too, for good.
    constexpr int kGapMs = kTipRefreshMs - kTipSlackMs;
    if (!m_lastTip.isValid() || m_lastTip.elapsed() >= kGapMs) {
        WriteFollowedTip();
        return;
    }
    m_tipTimer->start(static_cast<int>(kGapMs - m_lastTip.elapsed()));
}

void TrayIcon::WriteFollowedTip()
{
    m_lastTip.start();
    if (m_followedText != Tip(0))
        ModifyTrayIcon(0, TrayIconChange{std::nullopt, m_followedText});
}

void TrayIcon::SetContextMenu(QMenu* menu)
{
    m_menu = menu;
    for (Slot& slot : m_slots)
        if (slot.native != nullptr)
            slot.native->setContextMenu(menu);
}

void TrayIcon::Activated(QSystemTrayIcon::ActivationReason reason)
{
    // The right button opens the context menu by itself; a double click is two clicks.
    if (reason == QSystemTrayIcon::Trigger)
        emit Triggered();
    // Except on Wayland, where the icon is a StatusNotifierItem: a host that shows no exported
    // menu (swaybar) only asks for it, and nothing would open.
    // Without a click of ours to anchor it, the menu becomes a window of its own; a fixed size
    // lets a tiling compositor float it instead of giving it the screen.
    if (reason == QSystemTrayIcon::Context && m_menu != nullptr &&
        QGuiApplication::platformName() == QStringLiteral("wayland")) {
        m_menu->setFixedSize(m_menu->sizeHint());
        m_menu->popup(QCursor::pos());
    }
}

} // namespace kalvora
