#include "core/settings/AccountStore.h"

#include "core/settings/SettingsStore.h"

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

} // namespace

AccountStored storeAccount(SettingsStore& settings, const AccountEntry& entry)
{
    AccountStored stored;
    if (entry.remember) {
        // The password goes first: when the keyring cannot take it, no part of the account is
        // written to the plain settings file.
        SaveResult password;
        if (!entry.keepStoredPassword)
            password = settings.SaveProtected(Password, entry.password);
        else if (settings.HoldsClearValue(Password))
            password = settings.ProtectClearValue(Password);
        if (password) {
            stored.file &= settings.Save(UserName, entry.address);
            stored.file &= settings.Save(RememberMe, QStringLiteral("1"));
        } else if (password.status() == SecretStore::Status::NotSaved) {
            stored.file &= password; // the keyring is as it was; the file is what failed
        } else {
            stored.keyring = password.status();
            forgetUnusableAccount(settings, stored);
        }
    } else {
        stored.file &= settings.Delete(UserName);
        const SaveResult removed = settings.Delete(Password);
        if (removed.status() == SecretStore::Status::NotSaved)
            stored.file &= removed;
        else
            stored.removal = removed.status();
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
