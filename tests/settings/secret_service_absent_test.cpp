#include "desktop/keyring/SecretServiceStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using Status = SecretStore::Status;
using namespace std::chrono_literals;

// These run in a process of their own, in this order, on a bus of their own: the session bus
// connection is made once per process, at its first use.

namespace
{

// A bus on which nobody owns org.freedesktop.secrets and nothing can be started for it.
QProcess* privateBus()
{
    static QTemporaryDir dir;
    static QProcess bus;
    if (bus.state() == QProcess::Running)
        return &bus;
    QFile config(dir.filePath("bus.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return nullptr;
    config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
<policy context="default"><allow send_destination="*"/><allow receive_sender="*"/>
<allow own="*"/></policy></busconfig>)");
    config.close();
    bus.start("dbus-daemon", {"--nofork", "--print-address", "--config-file=" + config.fileName()});
    if (!bus.waitForReadyRead(5000))
        return nullptr;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    return &bus;
}

// Owns the Secret Service's name and path and answers nothing, as a keyring daemon that hangs.
class SilentKeyring : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

} // namespace

TEST(SecretServiceAbsent, ABusWithNoSecretServiceIsUnavailableAtOnce)
{
    ASSERT_TRUE(privateBus());
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    SecretServiceStore store(30s, "Ostrel");
    QElapsedTimer clock;
    clock.start();
    QString secret;
    EXPECT_EQ(store.read("Password", &secret), Status::Unavailable);
    EXPECT_EQ(store.write("Password", "canary"), Status::Unavailable);
    EXPECT_EQ(store.remove("Password"), Status::Unavailable);
    EXPECT_LT(clock.elapsed(), 5000) << "failing needs no time bound";
}

TEST(SecretServiceAbsent, AKeyringThatNeverAnswersCostsTheTimeBound)
{
    ASSERT_TRUE(privateBus());
    // A connection of its own: QtDBus would answer a call to itself in place of the bus.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "silent");
    SilentKeyring silent;
    ASSERT_TRUE(
        bus.registerVirtualObject("/org/freedesktop/secrets", &silent, QDBusConnection::SubPath));
    ASSERT_TRUE(bus.registerService("org.freedesktop.secrets"));

    SecretServiceStore store(1500ms, "Ostrel");
    const struct {
        const char* what;
        std::function<Status()> call;
    } calls[] = {
        {"read",
         [&] {
             QString secret;
             return store.read("Password", &secret);
         }},
        {"write",
         [&] {
             return store.write("Password", "canary");
         }},
        {"remove",
         [&] {
             return store.remove("Password");
         }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(c.call(), Status::TimedOut);
        EXPECT_GE(clock.elapsed(), 1000) << "a slow keyring is given its time";
        EXPECT_LT(clock.elapsed(), 4000) << "but no more";
    }
    bus.unregisterService("org.freedesktop.secrets");
    bus.unregisterObject("/org/freedesktop/secrets", QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus("silent");
    privateBus()->kill();
    privateBus()->waitForFinished();
}
