#pragma once

#include "core/settings/SecretStore.h"
#include "desktop/keyring/DesktopKeyring.h"

#include <QString>

#include <chrono>

// The desktop's keyring through QtKeychain: the Secret Service through libsecret, or KWallet's
// own interface on KDE. The program reaches it only through DesktopKeyring, where the Secret
// Service cannot answer. Each call blocks the
// calling thread, like every other step of the program, but never longer than the time bound:
// long enough for a person to answer the desktop's unlock prompt, never forever.
class KeychainSecretStore : public SecretStore
{
public:
    static constexpr const char* kService = DesktopKeyring::kService;

    explicit KeychainSecretStore(std::chrono::milliseconds timeBound = std::chrono::seconds(60),
                                 QString service = QLatin1String(kService));

    // The same as DesktopKeyring::serviceFor, which the Secret Service store shares.
    static QString serviceFor(const QString& settingsFile);

    Status read(const QString& key, QString* secret) override;
    Status write(const QString& key, const QString& secret) override;
    Status remove(const QString& key) override;

private:
    std::chrono::milliseconds m_timeBound;
    QString m_service;
};
