#include "core/settings/SecretStore.h"

#include <QCoreApplication>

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
