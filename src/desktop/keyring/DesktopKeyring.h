#pragma once

#include "core/settings/SecretStore.h"

#include <QString>

// The password's place on the desktop: the Secret Service, spoken to over the bus the program
// already has, and QtKeychain only where the Secret Service cannot answer for the desktop.
// Two, because QtKeychain reaches the Secret Service through libsecret, which loads GIO and a
// cryptography library and opens a second bus connection before the first check; and because on
// KDE QtKeychain keeps the password in KWallet's own store, which the Secret Service may not
// show, so a password saved there by an earlier version is still found.
class DesktopKeyring : public SecretStore
{
public:
    // Reads fall back to `fallback` when the Secret Service is unavailable, or finds nothing on
    // a KDE session; writes when it is unavailable; removals reach the fallback wherever a
    // later read could find a stale copy there.
    DesktopKeyring(SecretStore& secretService, SecretStore& fallback,
                   bool kdeSession = isKdeSession());

    // Where the secrets of a settings file live: the usual file's under "Ostrel", any other
    // file's (the demo's, a second profile's) under a service that names it, so that no copy
    // of the program overwrites another's password.
    static QString serviceFor(const QString& settingsFile);
    static constexpr const char* kService = "Ostrel";

    // XDG_CURRENT_DESKTOP names KDE.
    static bool isKdeSession();

    Status read(const QString& key, QString* secret) override;
    Status write(const QString& key, const QString& secret) override;
    Status remove(const QString& key) override;

private:
    SecretStore& m_secretService;
    SecretStore& m_fallback;
    bool m_kdeSession;
};
