#pragma once

#include "desktop/notifications/DoNotDisturb.h"

#include <QObject>

#include <memory>

class NotificationsInterface;
class QDBusVariant;

// The desktop's do-not-disturb, from whichever desktop's setting is there:
// - the notification server's Inhibited property (KDE Plasma), followed as it changes;
// - GSettings org.gnome.desktop.notifications show-banners (GNOME), read when asked, only
//   where its schema is installed;
// - xfconf /xfce4-notifyd/do-not-disturb (Xfce), followed as it changes, only where xfconfd
//   is on the bus or can be started there.
// None there, or none readable, is not do-not-disturb. Nothing is read before start().
class DesktopDoNotDisturb final : public QObject, public DoNotDisturb
{
    Q_OBJECT

public:
    DesktopDoNotDisturb();
    ~DesktopDoNotDisturb() override;

    // Begins reading and following the settings; answers come in asynchronously.
    void start();
    bool active() const override;

private Q_SLOTS:
    void onNotificationsPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                          const QStringList& invalidated);
    void onXfconfPropertyChanged(const QString& channel, const QString& property,
                                 const QDBusVariant& value);
    void onXfconfPropertyRemoved(const QString& channel, const QString& property);

private:
    void readInhibited();
    void findXfconf();
    void readXfconf();

    bool m_started = false;
    NotificationsInterface* m_notifications = nullptr; // made at start()
    bool m_inhibited = false;
    bool m_xfceQuiet = false;
    struct Gnome;
    mutable std::unique_ptr<Gnome> m_gnome; // loaded at the first question
};
