#include "shell/SysTrayForm.h"

#include "shell/CommandMenu.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"

namespace kalvora {

SysTrayForm::SysTrayForm(CommandMenu& menu, TrayAvailability available, int pollMs)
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
