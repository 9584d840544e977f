#include "core/settings/SettingsStore.h"
#include "desktop/keyring/KeychainSecretStore.h"
#include "support/PrivateBus.h"
#include "support/TempConfig.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <gtest/gtest.h>

#include <mutex>

// These run in a process of their own, in this order: the keyring library keeps the first bus
// it reaches.

TEST(KeyringAbsent, WithNoSessionBusAProtectedSaveFailsFastAndWritesNothingInTheClear)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ostrel-test-bus");
    TempConfig config;
    KeychainSecretStore keyring(std::chrono::seconds(30));
    SettingsStore store(keyring, config.settingsPath());
    store.Save(SettingsKeys::Password, "earlier");

    QElapsedTimer clock;
    clock.start();
    const SecretStore::Status status =
        store.SaveProtected(SettingsKeys::Password, "clear-text-canary").status();
    EXPECT_EQ(status, SecretStore::Status::Unavailable);
    EXPECT_LT(clock.elapsed(), 10000) << "failing needs no time bound";
    EXPECT_FALSE(config.settingsBytes().contains("clear-text-canary"));
    EXPECT_EQ(store.Get(SettingsKeys::Password), "earlier");
    EXPECT_EQ(store.GetProtected(SettingsKeys::Password), "earlier");

    // A password the file says is in the keyring cannot be read: a failure, not "none stored".
    config.writeSettings("[Mail%20Notification]\nPassword=@@Keyring(Ostrel)\n");
    SecretStore::Status readStatus = SecretStore::Status::Ok;
    EXPECT_EQ(store.GetProtected(SettingsKeys::Password, &readStatus), "");
    EXPECT_EQ(readStatus, SecretStore::Status::Unavailable);
}

namespace
{

// Owns the Secret Service's name and path and answers nothing, as a keyring daemon that hangs:
// the keyring library waits there forever, as it would for an unlock prompt nobody answers.
// Until told to answer at last (with a refusal), on a thread of its own, so that it can while
// the test waits for a store.
class HungKeyring : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const std::lock_guard lock(m_mutex);
        if (m_answering)
            refuse(message, connection);
        else
            m_held.append({message, connection});
        return true;
    }

    void answerAtLast()
    {
        const std::lock_guard lock(m_mutex);
        m_answering = true;
        for (const auto& [message, connection] : std::as_const(m_held))
            refuse(message, connection);
        m_held.clear();
    }

private:
    static void refuse(const QDBusMessage& message, const QDBusConnection& connection)
    {
        connection.send(message.createErrorReply("org.freedesktop.DBus.Error.Failed", "hung"));
    }

    std::mutex m_mutex;
    bool m_answering = false;
    QList<std::pair<QDBusMessage, QDBusConnection>> m_held;
};

} // namespace

TEST(KeyringAbsent, ASilentKeyringCostsTheTimeBoundNotTheProgram)
{
    // The keyring library's connection ends the whole process when its bus goes away, so this
    // bus outlives the process: made here, it becomes the session bus from now on.
    static PrivateBus bus;
    const QByteArray address = bus.address();
    QThread keyringThread;
    keyringThread.start();
    HungKeyring hung;
    hung.moveToThread(&keyringThread);
    const auto stopKeyring = qScopeGuard([&] {
        keyringThread.quit();
        keyringThread.wait();
    });
    QDBusConnection keyringConnection = QDBusConnection::connectToBus(address, "hung");
    ASSERT_TRUE(keyringConnection.isConnected()) << "the bus lets its clients hear it";
    ASSERT_TRUE(keyringConnection.registerVirtualObject("/org/freedesktop/secrets", &hung,
                                                        QDBusConnection::SubPath));
    ASSERT_TRUE(keyringConnection.registerService("org.freedesktop.secrets"));

    TempConfig settingsDir;
    KeychainSecretStore keyring(std::chrono::seconds(2));
    SettingsStore store(keyring, settingsDir.settingsPath());
    QElapsedTimer clock;
    clock.start();
    const SecretStore::Status status =
        store.SaveProtected(SettingsKeys::Password, "clear-text-canary").status();
    EXPECT_EQ(status, SecretStore::Status::TimedOut);
    // Two calls: what the keyring held before, then the write.
    EXPECT_GE(clock.elapsed(), 3500) << "a slow keyring is given its time";
    EXPECT_LT(clock.elapsed(), 7000) << "but no more";
    EXPECT_FALSE(settingsDir.settingsBytes().contains("clear-text-canary"));

    // A read nobody answers, as for a locked keyring, is told apart from "nothing stored".
    settingsDir.writeSettings("[Mail%20Notification]\nPassword=@@Keyring(Ostrel)\n");
    SecretStore::Status readStatus = SecretStore::Status::Ok;
    clock.restart();
    EXPECT_EQ(store.GetProtected(SettingsKeys::Password, &readStatus), "");
    EXPECT_EQ(readStatus, SecretStore::Status::TimedOut);
    EXPECT_GE(clock.elapsed(), 1500) << "the read is given its time";
    EXPECT_LT(clock.elapsed(), 5000) << "but no more";

    // The keyring answers at last: the jobs left to finish on their own end. The keyring
    // library runs its jobs one after another, so a later one ends only after them.
    hung.answerAtLast();
    KeychainSecretStore afterwards(std::chrono::seconds(20));
    QString none;
    EXPECT_NE(afterwards.read("Password", &none), SecretStore::Status::TimedOut);
    keyringConnection.unregisterService("org.freedesktop.secrets");
    keyringConnection.unregisterObject("/org/freedesktop/secrets", QDBusConnection::UnregisterTree);
}
