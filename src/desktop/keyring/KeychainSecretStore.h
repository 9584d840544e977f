#pragma once

#include "core/settings/SecretStore.h"

#include <chrono>

// The desktop's Secret Service (gnome-keyring, KWallet) through QtKeychain. Each call blocks the
// calling thread, like every other step of the program, but never longer than the time bound:
// long enough for a person to answer the desktop's unlock prompt, never forever.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(std::chrono::milliseconds timeBound = std::chrono::seconds(60));

    Status read(const QString& key, QString* secret) override;
    Status write(const QString& key, const QString& secret) override;
    Status remove(const QString& key) override;

private:
    std::chrono::milliseconds m_timeBound;
};
