/*
 * Turns keyring statuses into sentences for the person, and gives the Later calls a plain form
 * built on the blocking ones. Each Later method here does its work at once on the caller's thread,
 * then queues the answer to the context object's thread. With a context on the calling thread,
 * done runs only after control is back in the event loop, never inside the call itself.
 */
#include "core/settings/SecretStore.h"

#include <QCoreApplication>
#include <QMetaObject>

QString SecretStore::describe(Status status, Kind kind)
{
    // Whole sentences for each keyring: a name spliced into one would not fit every language.
    const bool wallet = kind == Kind::KWallet;
    // Failed is the one case that leaves the switch, for the general sentence at the end.
    switch (status) {
    case Status::Ok:
        return QString();
    case Status::NotFound:
        return wallet
                   ? QCoreApplication::translate("SecretStore", "KWallet holds no such entry.")
                   : QCoreApplication::translate("SecretStore", "The keyring holds no such entry.");
    case Status::Unavailable:
        return wallet ? QCoreApplication::translate(
                            "SecretStore", "KWallet is not available in this desktop session.")
                      : QCoreApplication::translate(
                            "SecretStore", "No keyring is available in this desktop session.");
    case Status::Denied:
        return wallet
                   ? QCoreApplication::translate(
                         "SecretStore", "KWallet's prompt was cancelled, so it stayed closed.")
                   : QCoreApplication::translate("SecretStore",
                                                 "The keyring's prompt was cancelled, so it stayed "
                                                 "locked.");
    case Status::Locked:
        return wallet ? QCoreApplication::translate("SecretStore", "KWallet is closed.")
                      : QCoreApplication::translate("SecretStore", "The keyring is locked.");
    case Status::TimedOut:
        return wallet
                   ? QCoreApplication::translate("SecretStore", "KWallet did not answer in time.")
                   : QCoreApplication::translate("SecretStore",
                                                 "The keyring did not answer in time.");
    case Status::NotSaved:
        // This status concerns the settings file, so the kind of keyring makes no difference;
        // SaveResult::status() gives it for each failure that is not the keyring's.
        return QCoreApplication::translate("SecretStore",
                                           "The settings file could not be written.");
    case Status::Failed:
        break;
    }
    return wallet ? QCoreApplication::translate("SecretStore", "KWallet reported an error.")
                  : QCoreApplication::translate("SecretStore", "The keyring reported an error.");
}

void SecretStore::readLater(const QString& key, QObject* context, ReadDone done)
{
    // The queued call takes its own copies of status and secret, since these locals are gone when
    // it runs.
    QString secret;
    const Status status = read(key, &secret);
    // Qt drops a queued call whose context is destroyed first, and done then never runs;
    // storeAccountLater passes the application object so that closing a window cannot cause this.
    QMetaObject::invokeMethod(
        context, [done = std::move(done), status, secret] { done(status, secret); },
        Qt::QueuedConnection);
}

void SecretStore::writeLater(const QString& key, const QString& secret, QObject* context, Done done)
{
    // The write has ended before anything is queued, so a lost context costs the answer, not the
    // write.
    const Status status = write(key, secret);
    QMetaObject::invokeMethod(
        context, [done = std::move(done), status] { done(status); }, Qt::QueuedConnection);
}

void SecretStore::removeLater(const QString& key, QObject* context, Done done)
{
    // The key is needed only during this call, so the queued part carries just the status.
    const Status status = remove(key);
    QMetaObject::invokeMethod(
        context, [done = std::move(done), status] { done(status); }, Qt::QueuedConnection);
}

// By value in the interface, so a keyring that follows its lock state can keep it.
void SecretStore::watchUnlock(
    QObject* /*context*/,
    std::function<void()> /*unlocked*/) // NOLINT(performance-unnecessary-value-param)
{
    // A keyring that does not tell its lock state is read again when the person acts.
}
