#pragma once

#include "core/settings/SecretStore.h"

#include <QString>

#include <chrono>

// The desktop's keyring through QtKeychain: the Secret Service through libsecret (gnome-keyring,
// KeePassXC, KWallet), or KWallet's own interface on KDE, whose service is started and waited
// for (off the window thread) before the first job, so that QtKeychain picks it every time. Items
// are labelled with the service and carry its name as "server" and the key as "user", as every
// earlier version wrote them.
//
// The waiting calls block the calling thread, never longer than the time bound (for tests and
// tools; the program's window thread never waits on them). A call that outlives its bound goes
// on by itself, so the prompt stays up for the person; the calls without waiting have no
// bound, since a person may take minutes at a prompt or in KWallet's set-up.
class KeychainSecretStore final : public SecretStore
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
    void readLater(const QString& key, QObject* context, ReadDone done) override;
    void writeLater(const QString& key, const QString& secret, QObject* context,
                    Done done) override;
    void removeLater(const QString& key, QObject* context, Done done) override;
    // KWallet on KDE once its service answered there, the Secret Service's keyring elsewhere.
    Kind kind() const override;
    void watchUnlock(QObject* context, std::function<void()> unlocked) override;

    // The hidden first argument that runs the program as a helper of its own copy on KDE: it
    // reads a password from the Secret Service (an earlier version may have put it there on KDE
    // by losing the race with the wallet service) or removes it, and ends.
    static constexpr const char* kOtherKeyringOption = "--other-keyring";
    // The helper's whole run: arguments "read"|"remove", the service, the key. A secret read
    // goes to standard output only.
    static int runOtherKeyringHelper(int argc, char** argv);

private:
    std::chrono::milliseconds m_timeBound;
    QString m_service;
};
