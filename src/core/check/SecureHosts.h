#pragma once

#include "core/settings/SaveResult.h"

#include <QString>
#include <QStringList>

class SettingsStore;

// The hosts known to speak TLS: a host that once gave a status answer over a verified secure
// connection is never asked in plain again, on any port. Each is kept three ways: for the run
// (whatever the disk does), in the settings file ("TLSHosts"), and in a small file of its own
// under the XDG state directory, which a settings file that cannot be written or is damaged
// cannot lose. A host is known when any of them holds it.
class SecureHosts final
{
    Q_DISABLE_COPY_MOVE(SecureHosts)

public:
    // The state file named by stateFileFor(settings.filePath()).
    explicit SecureHosts(SettingsStore& settings);
    SecureHosts(SettingsStore& settings, QString stateFile);

    // $XDG_STATE_HOME/Ostrel/TLSHosts (~/.local/state without it) for the usual settings file;
    // a settings file anywhere else keeps its hosts in a file of its own there, named after
    // the settings file's path, as its password has a keyring entry of its own.
    static QString stateFileFor(const QString& settingsFile);

    // The host libcurl connects to for a URL, as a pin's key: lower case, without a trailing
    // dot, an IPv6 address in brackets in its one shortest form without a zone. Empty when the
    // URL does not parse or carries a user part ("x@host"), which would send the password
    // somewhere its server name does not show.
    static QString hostKey(const QByteArray& url);
    // The same for a server name ("Host:8080", "[::1]:443").
    static QString hostOf(const QString& serverName);
    // Whether a server name pushed in a plain answer may be taken from the current one: the same
    // host, or a host of the same registered domain (the last two labels, or three under a
    // short second level such as "co.uk"); an address only when it is the same.
    static bool sameDomain(const QString& current, const QString& pushed);

    bool knows(const QString& serverName) const;
    // Whether the settings file or the state file holds the host, so the next run knows it.
    bool stored(const QString& serverName) const;

    // What became of remembering a host: held for the run in any case; each file's own result.
    struct Remembered {
        SaveResult settings;
        SaveResult state;
        bool stored() const { return bool(settings) || bool(state); }
    };
    Remembered remember(const QString& serverName);
    // The hosts held for this run only: neither file could take them.
    QStringList unstored() const;

    QString stateFile() const { return m_stateFile; }

private:
    QStringList fromSettings() const;
    QStringList fromStateFile() const;
    SaveResult writeStateFile(const QStringList& hosts) const;

    SettingsStore& m_settings;
    QString m_stateFile;
    QStringList m_thisRun;
};
