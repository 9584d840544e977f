#include "core/settings/SecretStore.h"

#include <QCoreApplication>
#include <QMetaObject>

QString SecretStore::describe(Status status)
{
    switch (status) {
    case Status::Ok:
        return QString();
    case Status::NotFound:
        return QCoreApplication::translate("SecretStore", "The keyring holds no such entry.");
    case Status::Unavailable:
        return QCoreApplication::translate(
            "SecretStore", "No keyring (Secret Service) is available in this desktop session.");
    case Status::Denied:
        return QCoreApplication::translate("SecretStore",
                                           "The keyring is locked or access to it was refused.");
    case Status::TimedOut:
        return QCoreApplication::translate("SecretStore", "The keyring did not answer in time.");
    case Status::NotSaved:
        return QCoreApplication::translate("SecretStore",
                                           "The settings file could not be written.");
    case Status::Failed:
        break;
    }
    return QCoreApplication::translate("SecretStore", "The keyring reported an error.");
}

void SecretStore::readLater(const QString& key, QObject* context, ReadDone done)
{
    QString secret;
    const Status status = read(key, &secret);
    QMetaObject::invokeMethod(
        context, [done = std::move(done), status, secret] { done(status, secret); },
        Qt::QueuedConnection);
}

void SecretStore::writeLater(const QString& key, const QString& secret, QObject* context, Done done)
{
    const Status status = write(key, secret);
    QMetaObject::invokeMethod(
        context, [done = std::move(done), status] { done(status); }, Qt::QueuedConnection);
}
