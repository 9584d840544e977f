#include "desktop/keyring/KeychainSecretStore.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/prctl.h>

using Status = SecretStore::Status;
using namespace std::chrono_literals;

// These run in a process of their own, in this order, on a bus of their own: the keyring library
// keeps the first bus it reaches.

namespace
{

// A bus on which nobody owns org.freedesktop.secrets and nothing can be started for it.
QProcess* privateBus()
{
    static QTemporaryDir dir;
    static auto* bus = new QProcess; // never destroyed: it dies with the process
    if (bus->state() == QProcess::Running)
        return bus;
    QFile config(dir.filePath("bus.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return nullptr;
    config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
<policy context="default"><allow send_destination="*"/><allow receive_sender="*"/>
<allow own="*"/></policy></busconfig>)");
    config.close();
    // The keyring library ends the process when its bus goes away: the bus dies with it.
    bus->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    bus->start("dbus-daemon",
               {"--nofork", "--print-address", "--config-file=" + config.fileName()});
    if (!bus->waitForReadyRead(5000))
        return nullptr;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->readLine().trimmed());
    return bus;
}

} // namespace

TEST(SecretServiceAbsent, ABusWithNoSecretServiceIsUnavailableAtOnce)
{
    ASSERT_TRUE(privateBus());
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    KeychainSecretStore store(30s, "Ostrel");
    QElapsedTimer clock;
    clock.start();
    QString secret;
    EXPECT_EQ(store.read("Password", &secret), Status::Unavailable);
    EXPECT_EQ(store.write("Password", "canary"), Status::Unavailable);
    EXPECT_EQ(store.remove("Password"), Status::Unavailable);
    EXPECT_LT(clock.elapsed(), 5000) << "failing needs no time bound";
}
