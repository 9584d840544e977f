#pragma once

#include "core/settings/SecretStore.h"

#include <QHash>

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

    QHash<QString, QString> entries;
    Status failWith = Status::Ok;
    // Only reads, or only removals, fail: a keyring that stays locked for a read, or refuses
    // to delete, while it took a write earlier.
    Status failReadsWith = Status::Ok;
    Status failRemovesWith = Status::Ok;
    // How many times the store was asked anything.
    int calls = 0;
};
