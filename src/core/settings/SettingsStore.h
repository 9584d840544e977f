#pragma once

#include "core/settings/SecretStore.h"
#include "core/settings/SettingsKeys.h"

#include <QString>

#include <optional>

// The per-user store of text values: the INI file Ostrel/Ostrel.conf under the user's XDG
// config directory, every key in the group "Mail Notification". Each call opens, reads or
// writes, and syncs the file, so two running copies see and keep each other's keys. A write
// holds a lock beside the file from its read to its end, writes a new file beside the old one
// and renames it into place (through a symbolic link at the path, to the file it names); a
// read depends only on what the file holds, never on whether an earlier write worked.
class SettingsStore
{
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
    // A sentence for the person or the log when Save or Delete returned false.
    QString saveFailure() const;

    // The stored text, or the default when the key or the whole store is absent or unreadable.
    // A file that does not parse throughout still gives every key it could read; a key whose
    // group header was lost counts as the group's.
    QString Get(const QString& key, const QString& defaultValue) const;
    QString Get(const QString& key, int defaultValue) const;
    // False when the file could not be written; the file is then as it was. A file that does
    // not parse is never written over: it is kept under a backup name (damagedFilePath()) and a
    // new one holds what could be read of it together with the change. Deleting a keyring
    // reference removes the entry too.
    bool Save(const QString& key, const QString& value);
    bool Delete(const QString& key);

    // The same for a key of the table: its stored name, and its default when absent.
    QString Get(const SettingsKey& key) const { return Get(key.stored(), key.fallback()); }
    bool Save(const SettingsKey& key, const QString& value) { return Save(key.stored(), value); }
    bool Delete(const SettingsKey& key) { return Delete(key.stored()); }

    // The protected variants for the password. A value that cannot be unprotected reads as the
    // empty text, and *status tells why: NotFound when the keyring holds no entry, any other
    // failure when the keyring could not be read (locked, absent, no answer) and the secret
    // may well still be there. Ok for a value read, for a value stored in the clear by an
    // earlier version (it reads as it stands) and for an absent key (the default).
    QString GetProtected(const QString& key, const QString& defaultValue,
                         SecretStore::Status* status = nullptr) const;
    // Never falls back to the clear: when the keyring cannot take the value the file is left as
    // it was, and when the file cannot be written the keyring is put back as it was (NotSaved).
    SecretStore::Status SaveProtected(const QString& key, const QString& value);
    // Removes the keyring entry and then the reference; when the keyring cannot remove the entry
    // the reference stays and its status is returned; NotSaved when the file cannot be written.
    SecretStore::Status DeleteProtected(const QString& key);
    // Whether the file holds the value itself, as an earlier version stored it.
    bool HoldsClearValue(const QString& key) const;
    // Moves such a value into the keyring, leaving only the reference; Ok when there is none.
    // Once the keyring holds it, no backup of a damaged file keeps it in the clear either.
    SecretStore::Status ProtectClearValue(const QString& key);
    // Whether reading the value needs the keyring: the file holds its reference.
    bool HoldsKeyringReference(const QString& key) const;

    // GetProtected and ProtectClearValue without waiting for the keyring, for the main thread:
    // `done` runs there once the keyring answers, however long that takes, unless `context` is
    // gone by then. The moved value's reference is written only if the file still holds that
    // value when the keyring has taken it.
    using ProtectedRead = std::function<void(const QString& value, SecretStore::Status status)>;
    void GetProtectedLater(const SettingsKey& key, QObject* context, ProtectedRead done) const;
    void ProtectClearValueLater(const SettingsKey& key, QObject* context, SecretStore::Done done);

    QString GetProtected(const SettingsKey& key, SecretStore::Status* status = nullptr) const
    {
        return GetProtected(key.stored(), key.fallback(), status);
    }
    SecretStore::Status SaveProtected(const SettingsKey& key, const QString& value)
    {
        return SaveProtected(key.stored(), value);
    }
    SecretStore::Status DeleteProtected(const SettingsKey& key)
    {
        return DeleteProtected(key.stored());
    }
    bool HoldsClearValue(const SettingsKey& key) const { return HoldsClearValue(key.stored()); }
    SecretStore::Status ProtectClearValue(const SettingsKey& key)
    {
        return ProtectClearValue(key.stored());
    }
    bool HoldsKeyringReference(const SettingsKey& key) const
    {
        return HoldsKeyringReference(key.stored());
    }

private:
    std::optional<QString> storedText(const QString& key) const;
    // Sets the key, or removes it when value is null.
    bool setSectionValue(const QString& key, const QString* value);
    bool rewriteDamaged(const QString& target, const QString& key, const QString* value);
    // Puts the keyring reference in place of the key's clear value in every backup.
    void referenceInBackups(const QString& key) const;

    // How long a write waits for another writer of the same file.
    static constexpr int kLockWaitMs = 10000;

    SecretStore& m_secrets;
    QString m_filePath;
};
