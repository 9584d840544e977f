#include "core/settings/SaveResult.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

QString SaveFailure::reason() const
{
    switch (cause) {
    case Cause::System:
        break;
    case Cause::Locked:
        return QCoreApplication::translate("SaveFailure", "Locked by another copy of the program");
    case Cause::Keyring:
        return SecretStore::describe(keyring);
    }
    // The C library's text, in the language it was set to speak (Qt sets the locale from the
    // environment), as every other program on the desktop gives it.
    return QString::fromLocal8Bit(std::strerror(error));
}

SaveResult SaveResult::systemError(int error)
{
    return SaveResult(SaveFailure{SaveFailure::Cause::System, error != 0 ? error : EIO});
}

SaveResult SaveResult::keyringRefused(SecretStore::Status status)
{
    return SaveResult(SaveFailure{SaveFailure::Cause::Keyring, 0, status});
}

SecretStore::Status SaveResult::status() const
{
    if (!m_failure)
        return SecretStore::Status::Ok;
    return m_failure->cause == SaveFailure::Cause::Keyring ? m_failure->keyring
                                                           : SecretStore::Status::NotSaved;
}
