#include "windows/shell/DesktopAnnouncer.h"

#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/text/TextReading.h"
#include "desktop/notifications/DesktopNotifications.h"
#include "desktop/notifications/DoNotDisturb.h"
#include "desktop/tray/TrayBackend.h"

#include <QMessageBox>

DesktopAnnouncer::DesktopAnnouncer(const GlobalVar& state, const SettingsStore& settings,
                                   const TrayBackend& tray, DesktopNotifications& notifications,
                                   const DoNotDisturb& quiet)
    : m_state(state), m_settings(settings), m_tray(tray), m_notifications(notifications),
      m_quiet(quiet)
{
}

QString DesktopAnnouncer::noTrayTitle()
{
    return tr("No notification area found");
}

QString DesktopAnnouncer::noTrayText()
{
    return tr(
        "Ostrel Mail Notifier found no notification area (system tray) on this desktop, so its "
        "icon cannot show. New mail will be announced by desktop notifications; starting the "
        "program again from the menu opens its window.\n\n"
        "To get one on GNOME, install the AppIndicator extension (Debian package "
        "gnome-shell-extension-appindicator), log out and in again, and turn it on in the "
        "Extensions application. On other desktops, add a notification area (system tray) to "
        "a panel. The icon appears as soon as there is one.");
}

bool DesktopAnnouncer::preferenceDefault() const
{
    return !m_tray.hostPresent();
}

bool DesktopAnnouncer::notificationsWanted() const
{
    if (m_noTray && !m_tray.hostPresent())
        return true;
    return TextReading::flag(m_settings.Get(SettingsKeys::ShowNotification))
        .value_or(preferenceDefault());
}

void DesktopAnnouncer::pictureSet(TrayPicture picture)
{
    switch (picture) {
    case TrayPicture::NewMail:
        // Set once per new mail, with the notice just made: never once per check.
        if (notificationsWanted()) {
            const QString account =
                m_state.sUserName.isEmpty() ? QStringLiteral("Ostrel Mail") : m_state.sUserName;
            m_notifications.showNewMail(account, m_state.sMailMessage, m_state.bPlaySound);
        }
        break;
    case TrayPicture::NoNewMail:
        m_notifications.withdrawNewMail();
        break;
    case TrayPicture::CheckFailed:
        break; // the mail told before is still there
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
    QPointer<QWidget> owner(parent);
    m_notifications.tell(noTrayTitle(), noTrayText(), [owner] {
        // Not modal: checks and the tray go on while it is up.
        auto* box = new QMessageBox(QMessageBox::Information, noTrayTitle(), noTrayText(),
                                    QMessageBox::Ok, owner);
        box->setObjectName(QStringLiteral("msgNoTray"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    });
}
