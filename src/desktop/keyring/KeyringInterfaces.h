#pragma once

#include <QDBusAbstractInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusVariant>

// The few calls the program makes of the desktop's keyring services itself, typed. Passwords
// never pass through them: QtKeychain reads and writes those. These only start KDE's wallet
// service before QtKeychain picks a keyring, and tell whether the Secret Service's default
// collection is locked.

// KDE's wallet service. Any call starts it where the bus can.
class KWalletInterface final : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    static constexpr const char* kService = "org.kde.kwalletd5";
    static constexpr const char* kPath = "/modules/kwalletd5";
    static constexpr const char* kInterface = "org.kde.KWallet";

    KWalletInterface(const QDBusConnection& bus, int callTimeoutMs, QObject* parent = nullptr);

    // The wallet's name; answered as soon as the service runs, without opening a wallet.
    QDBusPendingReply<QString> networkWallet();
};

// org.freedesktop.Secret.Service.
class SecretServiceInterface final : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.secrets";
    static constexpr const char* kPath = "/org/freedesktop/secrets";
    static constexpr const char* kInterface = "org.freedesktop.Secret.Service";

    SecretServiceInterface(const QDBusConnection& bus, int callTimeoutMs,
                           QObject* parent = nullptr);

    // The collection an alias names ("default"), or "/" for none.
    QDBusPendingReply<QDBusObjectPath> readAlias(const QString& name);

    // Relays the bus's CollectionChanged to the signal below from now on.
    bool follow();

Q_SIGNALS:
    // A collection's properties changed, its lock state among them.
    void CollectionChanged(const QDBusObjectPath& collection);

private Q_SLOTS:
    void relayCollectionChanged(const QDBusMessage& changed);
};

// One collection of the Secret Service.
class SecretCollectionInterface final : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    static constexpr const char* kInterface = "org.freedesktop.Secret.Collection";

    SecretCollectionInterface(const QDBusConnection& bus, const QString& path, int callTimeoutMs,
                              QObject* parent = nullptr);

    // The Locked property, read without starting a service that does not run.
    QDBusPendingReply<QDBusVariant> locked();
};
