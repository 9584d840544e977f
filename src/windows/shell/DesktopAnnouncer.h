#pragma once

#include "core/check/CheckHost.h"

#include <QCoreApplication>
#include <QPointer>

#include <functional>

struct GlobalVar;
class SettingsStore;
class TrayBackend;
class DesktopNotifications;
class DoNotDisturb;
class QWidget;

// New mail told beside the tray: the desktop notification when the person wants one, or
// always once no notification area was found; the desktop's do-not-disturb for the popup.
class DesktopAnnouncer final
{
    Q_DECLARE_TR_FUNCTIONS(DesktopAnnouncer)
    Q_DISABLE_COPY_MOVE(DesktopAnnouncer)

public:
    DesktopAnnouncer(const GlobalVar& state, const SettingsStore& settings, const TrayBackend& tray,
                     DesktopNotifications& notifications, const DoNotDisturb& quiet);

    // The tray's picture was set: new mail is notified, no new mail withdraws the notice.
    void pictureSet(TrayPicture picture);
    // Do not disturb: no popup slides out and no sound plays.
    bool quiet() const;
    // No tray host came: tells the person once (a dialog over `parent` when the desktop shows
    // no notifications either); from then on, while no host is there, every new mail is
    // notified whatever the preference says.
    void noTrayHost(QWidget* parent);

    // "Show a desktop notification" when the person never set it.
    bool preferenceDefault() const;
    bool notificationsWanted() const;

    static QString noTrayTitle();
    static QString noTrayText();

private:
    const GlobalVar& m_state;
    const SettingsStore& m_settings;
    const TrayBackend& m_tray;
    DesktopNotifications& m_notifications;
    const DoNotDisturb& m_quiet;
    bool m_noTray = false;
};
