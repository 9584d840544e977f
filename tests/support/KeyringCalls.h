#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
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
