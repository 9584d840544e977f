#include "core/settings/SettingsStore.h"
#include "desktop/keyring/KeychainSecretStore.h"
#include "support/TempConfig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// These run in a process of their own, in this order: the keyring library keeps the first bus
// it reaches.

TEST(KeyringAbsent, WithNoSessionBusAProtectedSaveFailsFastAndWritesNothingInTheClear)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ostrel-test-bus");
    TempConfig config;
    KeychainSecretStore keyring(std::chrono::seconds(30));
    SettingsStore store(keyring, config.settingsPath());
    store.Save("Password", "earlier");

    QElapsedTimer clock;
    clock.start();
    const SecretStore::Status status = store.SaveProtected("Password", "clear-text-canary");
    EXPECT_EQ(status, SecretStore::Status::Unavailable);
    EXPECT_LT(clock.elapsed(), 10000) << "failing needs no time bound";
    EXPECT_FALSE(config.settingsBytes().contains("clear-text-canary"));
    EXPECT_EQ(store.Get("Password", ""), "earlier");
    EXPECT_EQ(store.GetProtected("Password", ""), "earlier");

    // A password the file says is in the keyring cannot be read: a failure, not "none stored".
    config.writeSettings("[Mail%20Notification]\nPassword=@@Keyring(Ostrel)\n");
    SecretStore::Status readStatus = SecretStore::Status::Ok;
    EXPECT_EQ(store.GetProtected("Password", "", &readStatus), "");
    EXPECT_EQ(readStatus, SecretStore::Status::Unavailable);
}

// A bus on which nobody owns org.freedesktop.secrets and nothing can be activated: the keyring
// library waits there forever, as it would for an unlock prompt nobody answers.
TEST(KeyringAbsent, ASilentKeyringCostsTheTimeBoundNotTheProgram)
{
    QTemporaryDir dir;
    QFile config(dir.filePath("bus.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
<policy context="default"><allow send_destination="*"/><allow own="*"/></policy></busconfig>)");
    config.close();
    QProcess bus;
    bus.start("dbus-daemon", {"--nofork", "--print-address", "--config-file=" + config.fileName()});
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());

    TempConfig settingsDir;
    KeychainSecretStore keyring(std::chrono::seconds(2));
    SettingsStore store(keyring, settingsDir.settingsPath());
    const SecretStore::Status status = store.SaveProtected("Password", "clear-text-canary");
    EXPECT_EQ(status, SecretStore::Status::TimedOut);
    EXPECT_FALSE(settingsDir.settingsBytes().contains("clear-text-canary"));

    // A read nobody answers, as for a locked keyring, is told apart from "nothing stored".
    settingsDir.writeSettings("[Mail%20Notification]\nPassword=@@Keyring(Ostrel)\n");
    SecretStore::Status readStatus = SecretStore::Status::Ok;
    EXPECT_EQ(store.GetProtected("Password", "", &readStatus), "");
    EXPECT_EQ(readStatus, SecretStore::Status::TimedOut);
    bus.kill();
    bus.waitForFinished();
}
