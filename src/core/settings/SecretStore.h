#pragma once

#include <QString>

// Where the password is kept protected for the current user. The desktop's Secret Service
// stands behind it in the program; tests put a store of their own in its place.
class SecretStore
{
public:
    enum class Status {
        Ok,
        NotFound,    // no entry under that key
        Unavailable, // no secret service answers (no keyring daemon, no session bus)
        Denied,      // the keyring stayed locked or the user refused
        TimedOut,    // nobody answered within the time bound
        Failed,
        NotSaved, // the keyring was fine, the settings file could not be written
    };

    virtual ~SecretStore() = default;
    virtual Status read(const QString& key, QString* secret) = 0;
    virtual Status write(const QString& key, const QString& secret) = 0;
    virtual Status remove(const QString& key) = 0;

    // A sentence for the user about a failed status.
    static QString describe(Status status);
};
