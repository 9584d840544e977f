#pragma once

#include "core/settings/SaveResult.h"

#include <QString>

class SettingsStore;

// The hosts known to speak TLS, kept in the settings file: a host that once answered over a
// verified secure connection is never asked in plain again, on any port.
class SecureHosts final
{
    Q_DISABLE_COPY_MOVE(SecureHosts)

public:
    explicit SecureHosts(SettingsStore& settings);

    // The host of a server name ("Host:8080", "[::1]:443"), lower case, without its port.
    static QString hostOf(const QString& serverName);
    // Whether a server name pushed in a plain answer may be taken from the current one: the same
    // host, or a host of the same registered domain (the last two labels, or three under a
    // short second level such as "co.uk"); an address only when it is the same.
    static bool sameDomain(const QString& current, const QString& pushed);

    bool knows(const QString& serverName) const;
    // Fails when the settings file could not be written.
    SaveResult remember(const QString& serverName);

private:
    SettingsStore& m_settings;
};
