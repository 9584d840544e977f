#pragma once

#include "core/check/CheckHost.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

struct GlobalVar;
class SettingsStore;
class TrayBackend;
class DesktopNotifications;
class DoNotDisturb;
class QWidget;

// New mail told beside the tray, once per event: the desktop notification when the person
// wants one (or always, once no notification area was found), and then the popup only where
// the notification could not be shown; the desktop's do-not-disturb for the popup. On a desktop
// that shows no tool tips, what the tip would add reaches the person as a notification.
class DesktopAnnouncer final
{
    Q_DECLARE_TR_FUNCTIONS(DesktopAnnouncer)
    Q_DISABLE_COPY_MOVE(DesktopAnnouncer)

public:
    // How long the popup waits for the notification server's answer before it shows in place
    // of a notice the server has not taken: long enough for a server the bus has to start.
    static constexpr int PopupFallbackMs = 2500;

    DesktopAnnouncer(const GlobalVar& state, const SettingsStore& settings, const TrayBackend& tray,
                     DesktopNotifications& notifications, const DoNotDisturb& quiet,
                     int popupFallbackMs = PopupFallbackMs);

    // The tray's picture was set: new mail is notified, no new mail withdraws the notice.
    void pictureSet(TrayPicture picture);
    // The check would show the popup for the mail just notified. True when the notification
    // stands for it: `popup` then runs only if the server refuses the notice or has not taken
    // it within the bound (and a notice it takes after the popup came is taken back).
    bool notifiedInstead(std::function<void()> popup);
    // Do not disturb: no popup slides out and no sound plays.
    bool quiet() const;
    // No tray host came: tells the person once, shortly, in a notification whose click opens
    // the whole text (a dialog over `parent`, also where the desktop shows no notifications);
    // from then on, while no host is there, every new mail is notified whatever the preference
    // says.
    void noTrayHost(QWidget* parent);
    // Timed checks are off, which the tool tip's second line says. Where the desktop shows no
    // tool tips and an account is stored, a notification says it instead, once; its click runs
    // `openWindow`.
    void checkingOff(const QString& note, std::function<void()> openWindow);

    // "Show a desktop notification" when the person never set it: on where the icon's tool tip
    // cannot be seen (GNOME Shell, or no tray), off where the tip tells of new mail.
    bool preferenceDefault() const;
    bool notificationsWanted() const;

    static QString noTrayTitle();
    // The notification's text, the action first; the dialog's, in full.
    static QString noTrayNotice();
    static QString noTrayText();

private:
    void answered(quint64 event, bool shown);
    void fallBack(quint64 event);

    const GlobalVar& m_state;
    const SettingsStore& m_settings;
    const TrayBackend& m_tray;
    DesktopNotifications& m_notifications;
    const DoNotDisturb& m_quiet;
    bool m_noTray = false;
    bool m_checkingOffTold = false;

    // The new-mail event last notified, and what became of its notice.
    quint64 m_event = 0;
    bool m_notified = false;       // the event went to the desktop's notifications
    bool m_failed = false;         // its notice was refused, or not taken in time
    bool m_popupShown = false;     // the popup came in its place
    std::function<void()> m_popup; // the popup waiting on the answer
    QTimer m_fallback;
};
