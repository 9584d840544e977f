#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <QVariantList>

// A method of the desktop's Secret Service called as the tests' own client would, on the session
// bus, to look at or set up the keyring behind the program's back.
inline QDBusMessage askKeyring(const QString& path, const QString& interface, const QString& method,
                               const QVariantList& arguments = {})
{
    QDBusMessage message =
        QDBusMessage::createMethodCall("org.freedesktop.secrets", path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

// A secret as the Secret Service carries it, in a "plain" session.
struct SecretValue {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};
Q_DECLARE_METATYPE(SecretValue)

inline QDBusArgument& operator<<(QDBusArgument& out, const SecretValue& secret)
{
    out.beginStructure();
    out << secret.session << secret.parameters << secret.value << secret.contentType;
    out.endStructure();
    return out;
}

inline const QDBusArgument& operator>>(const QDBusArgument& in, SecretValue& secret)
{
    in.beginStructure();
    in >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    in.endStructure();
    return in;
}
