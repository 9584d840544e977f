#pragma once

#include "core/settings/SaveResult.h"
#include "core/settings/SecretStore.h"

#include <QString>

#include <functional>

class SettingsStore;

// What the person entered in the Options dialog and wants kept, once the server accepted it.
struct AccountEntry {
    QString address;
    QString password;
    bool remember = false;
    // The keyring could not be read when the dialog loaded and the person did not edit the
    // password box: the box stands for the stored password, which is kept.
    bool keepStoredPassword = false;
    // The boxes, as they are stored: 0 (clear), 1 (checked) or 2 (grayed).
    int playSound = 0;
    int showPopup = 1;
    int showNotification = 0;
    // Whether the file held the person's own "Show a desktop notification" when the dialog
    // loaded; else the box showed notificationDefault, which goes on following the desktop.
    bool notificationStored = false;
    int notificationDefault = 0;
};

// What storeAccount did.
struct AccountStored {
    // The first save that failed, or saved; a keyring refusal is told below, never here.
    SaveResult file;
    // Not Ok: the keyring would not take the new password, so no part of the account was
    // written to the file.
    SecretStore::Status keyring = SecretStore::Status::Ok;
    // Not Ok: the account is no longer remembered, but the keyring would not remove its
    // password; the reference stays in the file, so the next removal tries again.
    SecretStore::Status removal = SecretStore::Status::Ok;
    // After a keyring refusal: the account remembered before (with its password in the
    // keyring) is still the one the next start uses.
    bool earlierAccountKept = false;
    QString earlierAddress;
    // The notification box's value is the person's own from now on (it was written).
    bool notificationWritten = false;
};

// Keeps the account and the preferences as the Options dialog's Apply does. The password goes
// first: when the keyring cannot take it, no part of the account is written to the plain file,
// a password an earlier version left there in the clear is dropped, and so is the account it
// belonged to unless its password is in the keyring. No password is ever left in the clear:
// a stored password that is to be kept but sits in the file moves into the keyring. Without
// "remember", the account and its password are removed. The boxes are saved in every case.
AccountStored storeAccount(SettingsStore& settings, const AccountEntry& entry);

// The same without waiting for the keyring, for the window thread: a person may take minutes at
// the keyring's prompt or in its set-up, and the account is kept all the same. `done` runs on
// the main thread once the keyring has answered and the file is written, whatever became of the
// window that asked.
using AccountDone = std::function<void(const AccountStored& stored)>;
void storeAccountLater(SettingsStore& settings, const AccountEntry& entry, AccountDone done);
