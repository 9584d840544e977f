/*
 * Sends asynchronous D-Bus calls to the desktop's wallet and secret services and returns their
 * pending replies. The path that an alias lookup yields can be given to a collection object, which
 * then reads that collection's lock state. Collection changes are relayed only after follow() has
 * succeeded.
 */
#include "desktop/keyring/KeyringInterfaces.h"

#include <QDBusArgument>
#include <QDBusMessage>

KWalletInterface::KWalletInterface(const QDBusConnection& bus, int callTimeoutMs, QObject* parent)
    : QDBusAbstractInterface(QLatin1String(kService), QLatin1String(kPath), kInterface, bus, parent)
{
    // Bounds each asyncCall() below; an unanswered one ends as an error reply.
    setTimeout(callTimeoutMs);
}

QDBusPendingReply<QString> KWalletInterface::networkWallet()
{
    return asyncCall(QStringLiteral("networkWallet"));
}

SecretServiceInterface::SecretServiceInterface(const QDBusConnection& bus, int callTimeoutMs,
                                               QObject* parent)
    : QDBusAbstractInterface(QLatin1String(kService), QLatin1String(kPath), kInterface, bus, parent)
{
    setTimeout(callTimeoutMs);
}

bool SecretServiceInterface::follow()
{
    // False when the subscription fails. The slot takes the whole message, so its argument is
    // unpacked there.
    return connection().connect(service(), path(), interface(), QStringLiteral("CollectionChanged"),
                                QStringLiteral("o"), this,
                                SLOT(relayCollectionChanged(QDBusMessage)));
}

void SecretServiceInterface::relayCollectionChanged(const QDBusMessage& changed)
{
    // The signature "o" was matched: one object path.
    Q_EMIT CollectionChanged(qdbus_cast<QDBusObjectPath>(changed.arguments().value(0)));
}

QDBusPendingReply<QDBusObjectPath> SecretServiceInterface::readAlias(const QString& name)
{
    return asyncCall(QStringLiteral("ReadAlias"), name);
}

SecretCollectionInterface::SecretCollectionInterface(const QDBusConnection& bus,
                                                     const QString& path, int callTimeoutMs,
                                                     QObject* parent)
    : QDBusAbstractInterface(QLatin1String(SecretServiceInterface::kService), path, kInterface, bus,
                             parent)
{
    setTimeout(callTimeoutMs);
}

QDBusPendingReply<QDBusVariant> SecretCollectionInterface::locked()
{
    // Built by hand because asyncCall() would address the collection's own interface, not
    // Properties.
    QDBusMessage get = QDBusMessage::createMethodCall(
        service(), path(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << interface() << QStringLiteral("Locked");
    // With no service running, the reply is an error.
    get.setAutoStartService(false);
    // The connection does not know this object's timeout, so it is passed along.
    return connection().asyncCall(get, timeout());
}
