#pragma once

#include "core/settings/SecretStore.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <utility>

// An in-memory keyring that can be told to fail.
class FakeSecretStore : public SecretStore
{
public:
    Status read(const QString& key, QString* secret) override
    {
        ++calls;
        if (failWith != Status::Ok)
            return failWith;
        if (failReadsWith != Status::Ok)
            return failReadsWith;
        if (!entries.contains(key))
            return Status::NotFound;
        *secret = entries.value(key);
        return Status::Ok;
    }
    Status write(const QString& key, const QString& secret) override
    {
        ++calls;
        if (failWith != Status::Ok)
            return failWith;
        entries.insert(key, secret);
        return Status::Ok;
    }
    Status remove(const QString& key) override
    {
        ++calls;
        if (failWith != Status::Ok)
            return failWith;
        if (failRemovesWith != Status::Ok)
            return failRemovesWith;
        return entries.remove(key) ? Status::Ok : Status::NotFound;
    }

    // Calls without waiting are held until answerHeld(): a keyring whose prompt or set-up takes
    // the person minutes, or that never answers. Each is answered then as it stands.
    bool holdAnswers = false;
    void readLater(const QString& key, QObject* context, ReadDone done) override
    {
        if (!holdAnswers)
            return SecretStore::readLater(key, context, std::move(done));
        m_held.append({QPointer<QObject>(context), [this, key, done = std::move(done)] {
                           QString secret;
                           const Status status = read(key, &secret);
                           done(status, status == Status::Ok ? secret : QString());
                       }});
    }
    void writeLater(const QString& key, const QString& secret, QObject* context, Done done) override
    {
        if (!holdAnswers)
            return SecretStore::writeLater(key, secret, context, std::move(done));
        m_held.append({QPointer<QObject>(context), [this, key, secret, done = std::move(done)] {
                           done(write(key, secret));
                       }});
    }
    int heldAnswers() const { return int(m_held.size()); }
    // Answers what is held now (an answer may ask again: that one is held in its turn).
    void answerHeld()
    {
        const QList<Held> now = std::exchange(m_held, {});
        for (const Held& held : now) {
            if (held.context)
                held.answer();
        }
    }

    QHash<QString, QString> entries;
    Status failWith = Status::Ok;
    // Only reads, or only removals, fail: a keyring that stays locked for a read, or refuses
    // to delete, while it took a write earlier.
    Status failReadsWith = Status::Ok;
    Status failRemovesWith = Status::Ok;
    // How many times the store was asked anything.
    int calls = 0;

private:
    struct Held {
        QPointer<QObject> context;
        std::function<void()> answer;
    };
    QList<Held> m_held;
};
