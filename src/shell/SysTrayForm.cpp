#include "shell/SysTrayForm.h"

#include "runtime/Ui.h"
#include "shell/CommandMenu.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"

#include <QGuiApplication>

namespace kalvora {
namespace {

// Until the window is closed by hand: read once, it must not be gone before it was seen.
void TellNoNotificationArea(Ui& ui)
{
    ui.ShowMessage();
    ui.ShowMessage("通知領域（システムトレイ）が見つからないため、アイコンを表示できません。"
                   "計測はこのまま続けます。",
                   0);
    ui.ShowMessage("終了するには、端末で「kalvoctl stop」を実行するか、kalvo に SIGTERM を送って"
                   "ください。",
                   0);
}

} // namespace

int TrayNoticeDelay()
{
    const QString platform = QGuiApplication::platformName();
    const bool headless =
        platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal");
    return headless ? -1 : TrayIcon::kNoticeMs;
}

SysTrayForm::SysTrayForm(CommandMenu& menu, TrayAvailability available, int pollMs, int noticeMs)
    : QWidget(nullptr, Qt::Tool), m_tray(std::move(available), pollMs)
{
    setObjectName(QStringLiteral("fSysTray"));
    setWindowTitle(QStringLiteral("システムトレイ　メニュー"));
    setWindowIcon(KalvoraIcon());
    // Left enabled: a disabled owner would disable the refusal box it owns. Boxes are centred
    // over their owner even when it is hidden, so the owner sits where boxes belong.
    resize(160, 90);
    CenterForm(*this, nullptr, false);
    m_tray.SetContextMenu(&menu);
    // Queued, so the click has been handled before a command opens a window or a box.
    connect(
        &m_tray, &TrayIcon::Triggered, &menu, [&menu] { menu.Run(QStringLiteral("mSystem")); },
        Qt::QueuedConnection);
    m_tray.SetNoticeDelay(noticeMs);
    connect(&m_tray, &TrayIcon::NoNotificationArea, this,
            [&menu] { TellNoNotificationArea(menu.Messages()); });
    WindowRegistry::Register(*this);
}

SysTrayForm::~SysTrayForm()
{
    WindowRegistry::Unregister(*this);
}

void SysTrayForm::ResetTrayIcon()
{
    m_tray.RemoveTrayIcon(0);
    m_tray.AddTrayIcon(0, windowIcon(), QStringLiteral("Kalvora   Ver 2.00"));
}

void SysTrayForm::RemoveTrayIcon()
{
    m_tray.RemoveTrayIcon(0);
}

} // namespace kalvora
