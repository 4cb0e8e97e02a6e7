#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <array>
#include <functional>
#include <optional>

class QMenu;
class QTimer;

namespace kalvora {

// The program's icon: a chick whose body is a clock face, drawn for 16 to 64 pixels.
QIcon KalvoraIcon();

// Whether the desktop has a notification area right now.
using TrayAvailability = std::function<bool()>;
TrayAvailability SystemTrayAvailability();

// The fields of a slot that ModifyTrayIcon changes; the others stay.
struct TrayIconChange {
    std::optional<QIcon> icon;
    std::optional<QString> tip;
};

// The icon slots of the notification area. An icon that cannot be added because there is no
// notification area yet is added as soon as one appears; until then the slot is not added.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    static constexpr int kSlotCount = 1;
    static constexpr int kPollMs = 3000;       // looking for a notification area that appears
    static constexpr int kMaxPollMs = 60000;   // the look grows rarer up to this while none comes
    static constexpr int kTipRefreshMs = 1000; // the tip is rewritten at most this often
    // The once-a-second text can come a little under a second after the last (the tick's
    // wakes jitter by a few ms); waiting for the rest would wake the program once more.
    static constexpr int kTipSlackMs = 100;
    // Long enough for a notification area that starts with the session to have come.
    static constexpr int kNoticeMs = 10000;

    explicit TrayIcon(TrayAvailability available = SystemTrayAvailability(), int pollMs = kPollMs,
                      QObject* parent = nullptr);
    ~TrayIcon() override;

    // Nothing happens when the slot is already added. No tip shows "None", as the shell did.
    // True when the icon is in the notification area now.
    bool AddTrayIcon(int slot, const QIcon& icon, const std::optional<QString>& tip = std::nullopt);
    // False for an unknown slot or an empty change.
    bool ModifyTrayIcon(int slot, const TrayIconChange& change);
    // Also gives up an add that is still waiting for a notification area.
    void RemoveTrayIcon(int slot);

    bool IsAdded(int slot) const;
    // The slot has been asked for and has no icon yet: no notification area so far.
    bool IsWaiting(int slot) const;
    QString Tip(int slot) const;

    // The tip of slot 0 follows this text, rewritten at most once every kTipRefreshMs.
    void FollowText(const QString& text);

    // Shown on the right button.
    void SetContextMenu(QMenu* menu);

    // NoNotificationArea comes once, this long after the first add that found no notification
    // area, if there is still none then. Never while this is negative, as it starts.
    void SetNoticeDelay(int ms) { m_noticeMs = ms; }

signals:
    // Left button: the command "システム記録".
    void Triggered();
    void NoNotificationArea();

private:
    struct Slot {
        bool wanted = false; // asked for and not removed
        bool added = false;
        QIcon icon;
        QString tip;
        QPointer<QSystemTrayIcon> native;
    };

    static bool ValidSlot(int slot) { return slot >= 0 && slot < kSlotCount; }
    bool Install(Slot& slot);
    void LookForTray();
    bool InstallWaiting();
    void NoticeTimeUp();
    void Activated(QSystemTrayIcon::ActivationReason reason);
    void WriteFollowedTip();

    TrayAvailability m_available;
    std::array<Slot, kSlotCount> m_slots;
    QTimer* m_poll;
    int m_pollMs;
    QPointer<QMenu> m_menu;

    QTimer* m_notice;
    int m_noticeMs = -1;
    bool m_noticeStarted = false;

    QTimer* m_tipTimer;
    QElapsedTimer m_lastTip;
    QString m_followedText;
};

} // namespace kalvora
