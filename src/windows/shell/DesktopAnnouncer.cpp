/*
 * Turns each change of the tray picture into at most one announcement of new mail. A picture for
 * new mail starts a numbered event, sends the notice and starts a timer; the check then hands over
 * its popup, which waits. The server's answer and the timer race for that popup: a notice shown in
 * time discards it, a refusal or the timeout runs it. The event number ties late answers to the
 * mail they belong to, so the picture has to be set before the popup is offered.
 */
#include "windows/shell/DesktopAnnouncer.h"

#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/text/TextReading.h"
#include "desktop/notifications/DesktopNotifications.h"
#include "desktop/notifications/DoNotDisturb.h"
#include "desktop/tray/TrayBackend.h"

#include <QMessageBox>

#include <utility>

DesktopAnnouncer::DesktopAnnouncer(const GlobalVar& state, const SettingsStore& settings,
                                   const TrayBackend& tray, DesktopNotifications& notifications,
                                   const DoNotDisturb& quiet, int popupFallbackMs)
    : m_state(state), m_settings(settings), m_tray(tray), m_notifications(notifications),
      m_quiet(quiet)
{
    m_fallback.setSingleShot(true);
    m_fallback.setInterval(popupFallbackMs);
    // The number is read when the timer fires, not now. It still fits, because each step that
    // raises it also stops the timer.
    QObject::connect(&m_fallback, &QTimer::timeout, [this] { fallBack(m_event); });
}

QString DesktopAnnouncer::noTrayTitle()
{
    return tr("No notification area found");
}

QString DesktopAnnouncer::noTrayNotice()
{
    // A banner shows little more than a line (GNOME's one): what to do comes first, for the
    // desktop that has no tray of its own.
    return tr("Install gnome-shell-extension-appindicator, log out and in, and turn it on in "
              "Extensions (gnome-shell-extension-prefs). Not on GNOME: add a system tray to a "
              "panel.");
}

QString DesktopAnnouncer::noTrayText()
{
    return tr(
        "Ostrel Mail Notifier found no notification area (system tray) on this desktop, so its "
        "icon cannot show. New mail will be announced by desktop notifications; starting the "
        "program again from the menu opens its window.\n\n"
        "To get one on GNOME, install the AppIndicator extension (Debian package "
        "gnome-shell-extension-appindicator), log out and in again, and turn it on in the "
        "Extensions application (Debian package gnome-shell-extension-prefs). On other desktops, "
        "add a notification area (system tray) to a panel. The icon appears as soon as there is "
        "one.");
}

bool DesktopAnnouncer::preferenceDefault() const
{
    return !m_tray.hostShowsToolTips() || !m_tray.hostPresent();
}

bool DesktopAnnouncer::notificationsWanted() const
{
    // Comes before the stored preference, so even a stored "off" gives way here. The host is asked
    // afresh each time: once one appears, the preference counts again.
    if (m_noTray && !m_tray.hostPresent())
        return true;
    return TextReading::flag(m_settings.Get(SettingsKeys::ShowNotification))
        .value_or(preferenceDefault());
}

void DesktopAnnouncer::pictureSet(TrayPicture picture)
{
    switch (picture) {
    case TrayPicture::NewMail: {
        // Set once per new mail, with the notice just made: never once per check.
        const quint64 event = ++m_event;
        // Decided once per event: a preference changed later does not affect a notice already
        // sent.
        m_notified = notificationsWanted();
        m_failed = false;
        m_popupShown = false;
        m_popup = nullptr;
        m_fallback.stop();
        if (!m_notified)
            break;
        const QString account =
            m_state.sUserName.isEmpty() ? QStringLiteral("Ostrel Mail") : m_state.sUserName;
        // Started before the notice goes out, so that an answer arriving during the call finds the
        // timer running and can stop it.
        m_fallback.start();
        m_notifications.showNewMail(account, m_state.sMailMessage,
                                    [this, event](bool shown) { answered(event, shown); });
        break;
    }
    case TrayPicture::NoNewMail:
        // For example, mail notified as event 4 and then read makes this 5, and a late answer for
        // 4 is dropped.
        ++m_event; // nothing waits for an answer any more
        m_popup = nullptr;
        m_fallback.stop();
        m_notifications.withdrawNewMail();
        break;
    case TrayPicture::CheckFailed:
        break; // the mail told before is still there
    }
}

bool DesktopAnnouncer::notifiedInstead(std::function<void()> popup)
{
    // After a refusal or timeout that came before this call, false leaves the popup to the caller.
    if (!m_notified || m_failed)
        return false;
    m_popup = std::move(popup);
    return true;
}

void DesktopAnnouncer::answered(quint64 event, bool shown)
{
    if (event != m_event)
        return; // a later event, or no new mail, took over
    if (!shown) {
        fallBack(event);
        return;
    }
    m_fallback.stop();
    m_popup = nullptr;
    // Taken after the popup came in its place: one announcement, not two on top of each other.
    if (m_popupShown)
        m_notifications.withdrawNewMail();
}

void DesktopAnnouncer::fallBack(quint64 event)
{
    // The second test keeps a refusal that follows the timeout from falling back twice for one
    // event.
    if (event != m_event || m_failed)
        return;
    m_failed = true;
    m_fallback.stop();
    // Emptied before it runs, so it cannot run twice, and a new event raised from within the popup
    // does not destroy the function being run. It is empty when the failure comes before the check
    // offers its popup.
    if (const std::function<void()> popup = std::exchange(m_popup, nullptr)) {
        m_popupShown = true;
        popup();
    }
}

bool DesktopAnnouncer::quiet() const
{
    return m_quiet.active();
}

void DesktopAnnouncer::noTrayHost(QWidget* parent)
{
    if (m_noTray)
        return;
    m_noTray = true;
    // The click may come long after this call; if the parent is gone by then, the box opens
    // without one.
    QPointer<QWidget> owner(parent);
    const auto showText = [owner] {
        // Not modal: checks and the tray go on while it is up.
        auto* box = new QMessageBox(QMessageBox::Information, noTrayTitle(), noTrayText(),
                                    QMessageBox::Ok, owner);
        box->setObjectName(QStringLiteral("msgNoTray"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    };
    m_notifications.tell(DesktopNotifications::Told{
        .summary = noTrayTitle(),
        .body = noTrayNotice(),
        .clickLabel = tr("Read more"),
        .clicked = [showText](const QString&) { showText(); },
        .noServer = showText,
    });
}

void DesktopAnnouncer::checkingOff(const QString& note, std::function<void()> openWindow)
{
    if (m_checkingOffTold || m_state.sUserName.isEmpty() || m_tray.hostShowsToolTips())
        return;
    // Set only when the notice is really sent: a call made before an account is stored leaves a
    // later one free to tell.
    m_checkingOffTold = true;
    m_notifications.tell(DesktopNotifications::Told{
        .summary = m_state.sUserName,
        .body = note,
        .clickLabel = tr("Open"),
        .clicked = [openWindow = std::move(openWindow)](const QString&) { openWindow(); },
        .noServer = {},
    });
}
