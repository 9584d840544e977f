#pragma once

#include "core/settings/SaveResult.h"
#include "core/settings/SecretStore.h"
#include "core/settings/SettingsKeys.h"

#include <QString>

#include <functional>
#include <optional>

// The per-user store of text values: the INI file Ostrel/Ostrel.conf under the user's XDG
// config directory, every key in the group "Mail Notification". Each call opens, reads or
// writes, and syncs the file, so two running copies see and keep each other's keys. A write
// holds a lock beside the file from its read to its end, writes a new file beside the old one
// and renames it into place (through a symbolic link at the path, to the file it names); a
// read depends only on what the file holds, never on whether an earlier write worked.
class SettingsStore final
{
    Q_DISABLE_COPY_MOVE(SettingsStore)

public:
    static constexpr const char* kApplication = "Ostrel";
    static constexpr const char* kSection = "Mail Notification";
    // The text a protected value leaves in the file: the secret itself is in the keyring.
    static constexpr const char* kKeyringReference = "@Keyring(Ostrel)";
    // The service's web host until the settings or the server name another.
    static constexpr const char* kDefaultServerName = SettingsKeys::ServerName.defaultText;

    explicit SettingsStore(SecretStore& secrets, QString filePath = defaultFilePath());

    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }
    // Where a settings file that does not parse is kept when a save replaces it; a later one
    // goes to the same name with ".1", ".2", ... after it, so no backup is ever written over.
    QString damagedFilePath() const;
    // Removes what saves cut short (the program killed midway) left beside the file: new files
    // never renamed into place, and the locks QSettings held while writing them. Only while
    // holding the store's lock, as every save does from its read to its rename, and only files
    // unchanged for kLeftoverAgeSeconds. Called once at start; returns how many went.
    int removeLeftovers() const;
    static constexpr int kLeftoverAgeSeconds = 60;

    // A sentence for the person or the log about a save that failed: where, and why.
    QString saveFailure(const SaveResult& failed) const;

    // The stored text, or the key's default when the key or the whole store is absent or
    // unreadable. A file that does not parse throughout still gives every key it could read; a
    // key whose group header was lost counts as the group's.
    QString Get(const SettingsKey& key) const { return GetStored(key).value_or(key.fallback()); }
    // The same without the default: nothing when the file holds no such key (or cannot be read).
    std::optional<QString> GetStored(const SettingsKey& key) const;
    // Fails when the file could not be written; the file is then as it was. A file that does
    // not parse is never written over: it is kept under a backup name (damagedFilePath()) and a
    // new one holds what could be read of it together with the change.
    SaveResult Save(const SettingsKey& key, const QString& value);
    // Deleting a keyring reference removes the keyring's entry first: when the keyring cannot
    // remove it, the reference stays (so the next removal tries again) and the keyring's refusal
    // is returned.
    SaveResult Delete(const SettingsKey& key);

    // The protected variants for the password. A value that cannot be unprotected reads as the
    // empty text, and *status tells why: NotFound when the keyring holds no entry, any other
    // failure when the keyring could not be read (locked, absent, no answer) and the secret
    // may well still be there. Ok for a value read, for a value stored in the clear by an
    // earlier version (it reads as it stands) and for an absent key (the default).
    QString GetProtected(const SettingsKey& key, SecretStore::Status* status = nullptr) const;
    // Never falls back to the clear: when the keyring cannot take the value the file is left as
    // it was (the keyring's refusal), and when the file cannot be written the keyring is put
    // back as it was (the file's failure).
    SaveResult SaveProtected(const SettingsKey& key, const QString& value);
    // Whether the file holds the value itself, as an earlier version stored it.
    bool HoldsClearValue(const SettingsKey& key) const;
    // Moves such a value into the keyring, leaving only the reference; saved when there is none.
    // Once the keyring holds it, no backup of a damaged file keeps it in the clear either.
    SaveResult ProtectClearValue(const SettingsKey& key);
    // Whether reading the value needs the keyring: the file holds its reference.
    bool HoldsKeyringReference(const SettingsKey& key) const;

    // GetProtected and ProtectClearValue without waiting for the keyring, for the main thread:
    // `done` runs there once the keyring answers, however long that takes, unless `context` is
    // gone by then. The moved value's reference is written only if the file still holds that
    // value when the keyring has taken it.
    using ProtectedRead = std::function<void(const QString& value, SecretStore::Status status)>;
    using Moved = std::function<void(const SaveResult& result)>;
    void GetProtectedLater(const SettingsKey& key, QObject* context, ProtectedRead done) const;
    void ProtectClearValueLater(const SettingsKey& key, QObject* context, Moved done);
    // SaveProtected and Delete without waiting for the keyring, with no bound: a person may take
    // minutes at its prompt or in its set-up. `done` runs on the main thread unless `context`
    // is gone by then.
    using Saved = std::function<void(const SaveResult& result)>;
    void SaveProtectedLater(const SettingsKey& key, const QString& value, QObject* context,
                            Saved done);
    void DeleteLater(const SettingsKey& key, QObject* context, Saved done);

    // The keyring the person knows behind the protected values, and a sentence about its failure.
    SecretStore::Kind keyringKind() const { return m_secrets.kind(); }
    QString describeKeyring(SecretStore::Status status) const
    {
        return SecretStore::describe(status, m_secrets.kind());
    }
    // Calls `unlocked` whenever the keyring opens by itself, where it tells it.
    void WatchKeyringUnlock(QObject* context, std::function<void()> unlocked)
    {
        m_secrets.watchUnlock(context, std::move(unlocked));
    }

private:
    std::optional<QString> storedText(const QString& key) const;
    // Sets the key, or removes it when value is null.
    SaveResult setSectionValue(const QString& key, const QString* value);
    SaveResult rewriteDamaged(const QString& target, const QString& key, const QString* value);
    // Puts the keyring reference in place of the key's clear value in every backup.
    void referenceInBackups(const QString& key) const;

    // How long a write waits for another writer of the same file.
    static constexpr int kLockWaitMs = 10000;

    SecretStore& m_secrets;
    QString m_filePath;
};
