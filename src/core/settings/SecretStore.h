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
        Unavailable, // no keyring on this desktop (no keyring daemon, no session bus)
        Denied,      // the person cancelled the keyring's prompt, or it refused access
        Locked,      // the keyring is locked and was not asked to open: no prompt came
        TimedOut,    // nobody answered within the time bound
        Failed,
        NotSaved, // the keyring was fine, the settings file could not be written
    };

    // Which keyring a person knows behind the store: the words name it.
    enum class Kind {
        Generic, // "the keyring": gnome-keyring, KeePassXC, any Secret Service
        KWallet, // KDE's wallet
    };

    virtual ~SecretStore() = default;
    virtual Status read(const QString& key, QString* secret) = 0;
    virtual Status write(const QString& key, const QString& secret) = 0;
    virtual Status remove(const QString& key) = 0;

    // The same without waiting, for the program's main thread: `done` runs there once, when the
    // keyring answers, however long a person takes at its unlock prompt or its set-up; never
    // when `context` is gone by then. This base runs the waiting call and answers on the next
    // event.
    using ReadDone = std::function<void(Status status, const QString& secret)>;
    using Done = std::function<void(Status status)>;
    virtual void readLater(const QString& key, QObject* context, ReadDone done);
    virtual void writeLater(const QString& key, const QString& secret, QObject* context, Done done);
    virtual void removeLater(const QString& key, QObject* context, Done done);

    virtual Kind kind() const { return Kind::Generic; }

    // Calls `unlocked` on the main thread whenever the keyring opens by itself (the person
    // unlocked it elsewhere), where the keyring tells it; never once `context` is gone.
    virtual void watchUnlock(QObject* context, std::function<void()> unlocked);

    // A sentence for the person about a failed status, naming the keyring they know.
    static QString describe(Status status, Kind kind = Kind::Generic);
};
