#pragma once

#include "core/settings/SecretStore.h"
#include "core/settings/SettingsKeys.h"

#include <QString>

// The per-user store of text values: the INI file Ostrel/Ostrel.conf under the user's XDG
// config directory, every key in the group "Mail Notification". Each call opens, reads or
// writes, and syncs the file, so two running copies see and keep each other's keys.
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

    // The stored text, or the default when the key or the whole store is absent or unreadable.
    QString Get(const QString& key, const QString& defaultValue) const;
    QString Get(const QString& key, int defaultValue) const;
    bool Save(const QString& key, const QString& value);
    bool Delete(const QString& key);

    // The same for a key of the table: its stored name, and its default when absent.
    QString Get(const SettingsKey& key) const { return Get(key.stored(), key.fallback()); }
    bool Save(const SettingsKey& key, const QString& value) { return Save(key.stored(), value); }
    bool Delete(const SettingsKey& key) { return Delete(key.stored()); }

    // The protected variants for the password. A value that cannot be unprotected (the entry
    // is gone, the keyring is locked or absent) reads as the empty text; a value stored in the
    // clear by an earlier version reads as it stands. A protected save never falls back to the
    // clear: on failure the file is left as it was and the keyring's status is returned.
    QString GetProtected(const QString& key, const QString& defaultValue) const;
    SecretStore::Status SaveProtected(const QString& key, const QString& value);
    QString GetProtected(const SettingsKey& key) const
    {
        return GetProtected(key.stored(), key.fallback());
    }
    SecretStore::Status SaveProtected(const SettingsKey& key, const QString& value)
    {
        return SaveProtected(key.stored(), value);
    }

private:
    SecretStore& m_secrets;
    QString m_filePath;
};
