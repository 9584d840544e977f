/*
 * Wraps the notification server's D-Bus methods as typed asynchronous calls: each returns a
 * pending reply at once, and the caller watches it for the answer or error.
 */
#include "desktop/notifications/NotificationsInterface.h"

#include <QDBusMessage>

NotificationsInterface::NotificationsInterface(const QDBusConnection& bus, int callTimeoutMs,
                                               QObject* parent)
    : QDBusAbstractInterface(QLatin1String(kService), QLatin1String(kPath), kService, bus, parent)
{
    // Bounds calls made through this object's own asyncCall(); inhibited() has to pass the bound
    // itself.
    setTimeout(callTimeoutMs);
}

QDBusPendingReply<QStringList> NotificationsInterface::getCapabilities()
{
    return asyncCall(QStringLiteral("GetCapabilities"));
}

// The order and types of the arguments form the D-Bus signature, so replacesId must stay unsigned
// and expireTimeout signed.
QDBusPendingReply<uint> NotificationsInterface::notify(const QString& appName, uint replacesId,
                                                       const QString& appIcon,
                                                       const QString& summary, const QString& body,
                                                       const QStringList& actions,
                                                       const QVariantMap& hints, int expireTimeout)
{
    return asyncCall(QStringLiteral("Notify"), appName, replacesId, appIcon, summary, body, actions,
                     hints, expireTimeout);
}

QDBusPendingReply<> NotificationsInterface::closeNotification(uint id)
{
    return asyncCall(QStringLiteral("CloseNotification"), id);
}

// Built by hand because the property belongs to another interface, Properties, on the same object.
QDBusPendingReply<QDBusVariant> NotificationsInterface::inhibited()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service(), path(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << interface() << QStringLiteral("Inhibited");
    // Merely asking must not start a notification server.
    get.setAutoStartService(false);
    return connection().asyncCall(get, timeout());
}
