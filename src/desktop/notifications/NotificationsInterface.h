#pragma once

#include <QDBusAbstractInterface>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

// org.freedesktop.Notifications, as the program speaks it: every call typed, so a wrong argument
// fails to compile instead of being refused by a server. Every call is asynchronous and answers
// through its reply: an error when no server answers within timeout() or it refuses.
//
// Built on a connected bus, it asks the bus (never a server) once who owns the name now; a
// server absent then is started by the first call where the bus can start one.
class NotificationsInterface final : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    NotificationsInterface(const QDBusConnection& bus, int callTimeoutMs, QObject* parent);

    // What the server offers ("actions", "body-markup", ...).
    QDBusPendingReply<QStringList> getCapabilities();
    // Shows a notice, in place of the notice replacesId (0: a new one); answers its id.
    // actions alternate key and label; expireTimeout -1 leaves the time to the server.
    QDBusPendingReply<uint> notify(const QString& appName, uint replacesId, const QString& appIcon,
                                   const QString& summary, const QString& body,
                                   const QStringList& actions, const QVariantMap& hints,
                                   int expireTimeout);
    QDBusPendingReply<> closeNotification(uint id);
    // The server's do-not-disturb (KDE Plasma's Inhibited property), asked only of a server that
    // runs: the question starts none. A server without it answers an error.
    QDBusPendingReply<QDBusVariant> inhibited();

Q_SIGNALS:
    // From the server that owns the name; emitted for every program's notices.
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);
    // Sent before ActionInvoked by servers that hand the program a token for the window the
    // click starts (KDE Plasma): XDG_ACTIVATION_TOKEN on Wayland, the startup id on X11.
    void ActivationToken(uint id, const QString& activationToken);
};
