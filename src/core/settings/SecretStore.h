#pragma once

#include <QString>

#include <functional>

class QObject;

// Where the password is kept protected for the current user. The desktop's keyring stands
// behind it in the program; tests put a store of their own in its place.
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

    // The same without waiting, for the program's main thread: `done` runs there once, when the
    // keyring answers, however long a person takes at its unlock prompt; never when `context`
    // is gone by then. This base runs the waiting call and answers on the next event.
    using ReadDone = std::function<void(Status status, const QString& secret)>;
    using Done = std::function<void(Status status)>;
    virtual void readLater(const QString& key, QObject* context, ReadDone done);
    virtual void writeLater(const QString& key, const QString& secret, QObject* context, Done done);

    // A sentence for the user about a failed status.
    static QString describe(Status status);
};
