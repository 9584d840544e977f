#pragma once

#include "core/settings/SecretStore.h"

#include <QString>

#include <chrono>
#include <memory>

class QDBusConnection;

// The desktop's Secret Service (gnome-keyring, KeePassXC, KWallet 5.97 and later) spoken to
// directly over the D-Bus connection Qt already has, so that reading the password at start
// loads no library and opens no second connection. The items look exactly like those
// QtKeychain writes through libsecret (schema "org.qt.keychain", "server" the service, "user"
// the key, "type" "plaintext", labelled with the service), so each finds the other's.
//
// Like KeychainSecretStore, each call blocks the calling thread without running its events,
// never longer than the time bound: long enough for a person to answer the desktop's unlock
// prompt, never forever.
class SecretServiceStore : public SecretStore
{
public:
    // On the session bus.
    SecretServiceStore(std::chrono::milliseconds timeBound, QString service);
    // On another connection (a test's private bus).
    SecretServiceStore(std::chrono::milliseconds timeBound, QString service,
                       const QDBusConnection& bus);
    ~SecretServiceStore() override;

    Status read(const QString& key, QString* secret) override;
    Status write(const QString& key, const QString& secret) override;
    Status remove(const QString& key) override;

private:
    std::chrono::milliseconds m_timeBound;
    QString m_service;
    std::unique_ptr<QDBusConnection> m_bus;
    bool m_onSessionBus = false; // then a locked keyring is unlocked over a connection of its own
};
