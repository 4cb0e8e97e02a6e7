#pragma once

#include "shell/TrayIcon.h"

#include <QWidget>

namespace kalvora {

class CommandMenu;

// How long the form waits for a notification area before telling the user there is none: on a
// desktop TrayIcon::kNoticeMs; headless never (-1), as nobody would see an icon there anyway.
int TrayNoticeDelay();

// fSysTray: the hidden form the tray icon and its command menu belong to, and the owner of the
// password refusal box. It never shows itself. Without a notification area it says so once in
// the message window, with the ways to end the program that remain.
class SysTrayForm : public QWidget {
    Q_OBJECT

public:
    explicit SysTrayForm(CommandMenu& menu, TrayAvailability available = SystemTrayAvailability(),
                         int pollMs = TrayIcon::kPollMs, int noticeMs = TrayNoticeDelay());
    ~SysTrayForm() override;

    TrayIcon& Tray() { return m_tray; }

    // A left-over icon goes, then ours comes into slot 0 with the start-up tip.
    void ResetTrayIcon();
    void RemoveTrayIcon();

    // The tip follows the info text of fMain.
    void FollowInfoText(const QString& text) { m_tray.FollowText(text); }

private:
    TrayIcon m_tray;
};

} // namespace kalvora
