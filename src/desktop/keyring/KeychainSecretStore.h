#pragma once

#include "core/settings/SecretStore.h"

#include <QString>

#include <chrono>

// The desktop's Secret Service (gnome-keyring, KWallet) through QtKeychain. Each call blocks the
// calling thread, like every other step of the program, but never longer than the time bound:
// long enough for a person to answer the desktop's unlock prompt, never forever.
class KeychainSecretStore : public SecretStore
{
public:
    static constexpr const char* kService = "Ostrel";

    explicit KeychainSecretStore(std::chrono::milliseconds timeBound = std::chrono::seconds(60),
                                 QString service = QLatin1String(kService));

    // Where the secrets of a settings file live: the usual file's under "Ostrel", any other
    // file's (the demo's, a second profile's) under a service that names it, so that no copy
    // of the program overwrites another's password.
    static QString serviceFor(const QString& settingsFile);

    Status read(const QString& key, QString* secret) override;
    Status write(const QString& key, const QString& secret) override;
    Status remove(const QString& key) override;

private:
    std::chrono::milliseconds m_timeBound;
    QString m_service;
};
