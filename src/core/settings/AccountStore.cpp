#include "core/settings/AccountStore.h"

#include "core/settings/SettingsStore.h"

#include <QCoreApplication>

using namespace SettingsKeys;

namespace
{

// After the keyring refused the password: drops a clear password from the file and, when no
// stored password is left, the account it belonged to.
void forgetUnusableAccount(SettingsStore& settings, AccountStored& stored)
{
    // A password an earlier version left in the clear would otherwise go on being used.
    if (settings.HoldsClearValue(Password))
        stored.file &= settings.Delete(Password);
    if (settings.HoldsKeyringReference(Password)) {
        stored.earlierAddress = settings.Get(UserName);
        stored.earlierAccountKept = !stored.earlierAddress.isEmpty();
        return;
    }
    // No password is left for the account the file names: forget it, so the next start asks.
    stored.file &= settings.Delete(UserName);
    stored.file &= settings.Delete(RememberMe);
}

// What the keyring step asks of the keyring, decided before it is asked.
enum class KeyringStep { SavePassword, MoveClearPassword, Nothing, RemovePassword };

KeyringStep keyringStep(const SettingsStore& settings, const AccountEntry& entry)
{
    if (!entry.remember)
        return KeyringStep::RemovePassword;
    if (!entry.keepStoredPassword)
        return KeyringStep::SavePassword;
    // No password is ever left in the clear: a stored one that is kept moves into the keyring.
    return settings.HoldsClearValue(Password) ? KeyringStep::MoveClearPassword
                                              : KeyringStep::Nothing;
}

// Everything after the keyring's answer (`keyring`: what became of the password's step). The
// password went first: when the keyring could not take it, no part of the account is written
// to the plain settings file.
AccountStored storeRest(SettingsStore& settings, const AccountEntry& entry,
                        const SaveResult& keyring)
{
    AccountStored stored;
    if (entry.remember) {
        if (keyring) {
            stored.file &= settings.Save(UserName, entry.address);
            stored.file &= settings.Save(RememberMe, QStringLiteral("1"));
        } else if (keyring.status() == SecretStore::Status::NotSaved) {
            stored.file &= keyring; // the keyring is as it was; the file is what failed
        } else {
            stored.keyring = keyring.status();
            forgetUnusableAccount(settings, stored);
        }
    } else {
        if (keyring.status() == SecretStore::Status::NotSaved)
            stored.file &= keyring;
        else
            stored.removal = keyring.status();
        stored.file &= settings.Delete(RememberMe);
    }
    stored.file &= settings.Save(PlaySound, QString::number(entry.playSound));
    stored.file &= settings.Save(ShowPopup, QString::number(entry.showPopup));
    // An untouched default stays unstored, so it goes on following the desktop.
    if (entry.notificationStored || entry.showNotification != entry.notificationDefault) {
        stored.file &= settings.Save(ShowNotification, QString::number(entry.showNotification));
        stored.notificationWritten = true;
    }
    return stored;
}

} // namespace

AccountStored storeAccount(SettingsStore& settings, const AccountEntry& entry)
{
    SaveResult keyring;
    switch (keyringStep(settings, entry)) {
    case KeyringStep::SavePassword:
        keyring = settings.SaveProtected(Password, entry.password);
        break;
    case KeyringStep::MoveClearPassword:
        keyring = settings.ProtectClearValue(Password);
        break;
    case KeyringStep::Nothing:
        break;
    case KeyringStep::RemovePassword: {
        // The address goes first, so an account whose password is being removed is never used.
        SaveResult file = settings.Delete(UserName);
        keyring = settings.Delete(Password);
        AccountStored stored = storeRest(settings, entry, keyring);
        file &= stored.file;
        stored.file = file;
        return stored;
    }
    }
    return storeRest(settings, entry, keyring);
}

void storeAccountLater(SettingsStore& settings, const AccountEntry& entry, AccountDone done)
{
    QObject* context = QCoreApplication::instance(); // the account outlives any window
    auto rest = [&settings, entry, done = std::move(done)](const SaveResult& keyring,
                                                           SaveResult file = {}) {
        AccountStored stored = storeRest(settings, entry, keyring);
        file &= stored.file;
        stored.file = file;
        done(stored);
    };
    switch (keyringStep(settings, entry)) {
    case KeyringStep::SavePassword:
        settings.SaveProtectedLater(Password, entry.password, context,
                                    [rest](const SaveResult& saved) { rest(saved); });
        return;
    case KeyringStep::MoveClearPassword:
        settings.ProtectClearValueLater(Password, context,
                                        [rest](const SaveResult& moved) { rest(moved); });
        return;
    case KeyringStep::Nothing:
        QMetaObject::invokeMethod(
            context, [rest] { rest(SaveResult()); }, Qt::QueuedConnection);
        return;
    case KeyringStep::RemovePassword: {
        const SaveResult file = settings.Delete(UserName);
        settings.DeleteLater(Password, context,
                             [rest, file](const SaveResult& removed) { rest(removed, file); });
        return;
    }
    }
}
