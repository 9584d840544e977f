// The program against a keyring that fails it: one that dies in the middle of a call, one that
// never answers, one with no default collection. The icon docks whatever the keyring does, no
// check goes out without the password, and SIGTERM ends the program at once.

#include "desktop/keyring/KeychainSecretStore.h"
#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/KeyringDesktop.h"
#include "support/PrivateBus.h"
#include "support/ProgramUnderTest.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace KeyringDesktop;
using namespace std::chrono_literals;
using Status = SecretStore::Status;

namespace
{

QByteArray accountFor(const DevServer& server, const QByteArray& password)
{
    return "[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
           "\nUsername=jo@example.com\nPassword=" + password +
           "\nUpdate%20On=1\nUpdate%20Delay=1\niMinCheckTime=1\n";
}

void useBus(ProgramUnderTest& program, const QString& address)
{
    QProcessEnvironment environment = program.process().processEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    program.process().setProcessEnvironment(environment);
}

void expectEndsAtOnceOnSigterm(ProgramUnderTest& program)
{
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(program.pid()), SIGTERM);
    ASSERT_TRUE(program.waitForExit(5000)) << "SIGTERM ends the program at once";
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(program.process().exitCode(), 0);
}

// Owns the Secret Service's name and path and answers nothing, as a keyring daemon that hangs.
class SilentKeyring : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

// This process's keyring library still speaks to the daemon that was killed: the item goes over
// the new one's own interface.
void removeBehindTheProgramsBack(const QString& service)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QMap<QString, QString> query{{"server", service}, {"user", "Password"}};
    const QDBusMessage found =
        askKeyring("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems",
                   {QVariant::fromValue(query)});
    const auto items = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().value(0));
    for (const QDBusObjectPath& item : items)
        askKeyring(item.path(), "org.freedesktop.Secret.Item", "Delete");
    EXPECT_EQ(items.size(), 1);
}

} // namespace

// Killed while its unlock prompt waits for the person: the program runs on, with no check sent
// without the password, and SIGTERM still ends it at once. (The keyring library never hears the
// end of that call, so no later read of this run gets an answer either; the tip says so at the
// keyring's time bound.)
TEST(KeyringFaults, AKeyringThatDiesMidCallLeavesTheProgramRunning)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    const QDBusObjectPath collection = defaultCollection();
    ASSERT_TRUE(unlockWithoutPrompt(collection));
    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program(accountFor(server, "@@Keyring(Ostrel)"));
    KeychainSecretStore keyring(10s,
                                KeychainSecretStore::serviceFor(program.config().settingsPath()));
    ASSERT_EQ(keyring.write("Password", "pw"), Status::Ok);
    ASSERT_TRUE(lock(collection));

    program.start();
    QString prompt;
    ASSERT_TRUE(Desktop::waitFor([&] { return !(prompt = promptWindow()).isEmpty(); }, 20000));
    ASSERT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }));
    const uint daemon =
        QDBusConnection::sessionBus().interface()->servicePid("org.freedesktop.secrets").value();
    ASSERT_GT(daemon, 0u);
    ::kill(pid_t(daemon), SIGKILL);
    ASSERT_TRUE(Desktop::waitFor([] { return keyringOwner().isEmpty(); }, 5000));
    // The prompter goes with the daemon that asked, or the person closes it.
    if (!(prompt = promptWindow()).isEmpty())
        answer(prompt, Answer::Escape);
    QTest::qWait(2000);
    EXPECT_EQ(program.process().state(), QProcess::Running) << "the program runs on";
    EXPECT_FALSE(program.trayIconWindow().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty()) << "no check without the password";
    Desktop::screenshot("keyring-died");

    expectEndsAtOnceOnSigterm(program);

    // The bus starts a keyring daemon again when asked for one; unlocked as the rig's was.
    ASSERT_TRUE(Desktop::waitFor(
        [] { return defaultCollection().path().startsWith("/org/freedesktop/secrets"); }, 10000));
    ASSERT_TRUE(unlockWithoutPrompt(defaultCollection()));
    if (!(prompt = promptWindow()).isEmpty())
        answer(prompt, Answer::Escape);
    removeBehindTheProgramsBack(KeychainSecretStore::serviceFor(program.config().settingsPath()));
}

// A keyring daemon that owns its name and never answers: the icon docks, no check goes out, and
// SIGTERM still ends the program at once.
TEST(KeyringFaults, AKeyringThatNeverAnswersHoldsNothingBack)
{
    // A session bus of the test's own, which starts the desktop's services (the keyring's
    // prompter) when they are asked for.
    PrivateBus bus(PrivateBus::Address::Kept, PrivateBus::Services::Desktop);
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection keyringConnection =
        QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), "silent");
    ASSERT_TRUE(keyringConnection.isConnected());
    SilentKeyring silent;
    ASSERT_TRUE(keyringConnection.registerVirtualObject("/org/freedesktop/secrets", &silent,
                                                        QDBusConnection::SubPath));
    ASSERT_TRUE(keyringConnection.registerService("org.freedesktop.secrets"));

    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program(accountFor(server, "@@Keyring(Ostrel)"));
    useBus(program, QString::fromUtf8(bus.address()));
    program.start();
    EXPECT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }))
        << "the icon docks";
    QTest::qWait(1500);
    EXPECT_TRUE(server.requests().isEmpty()) << "no check without the password";
    expectEndsAtOnceOnSigterm(program);
    keyringConnection.unregisterService("org.freedesktop.secrets");
    QDBusConnection::disconnectFromBus("silent");
}

// A new user's keyring: no default collection, and a password an earlier version left in the
// clear. The start-up check runs with it at once; moving it into the keyring asks the person to
// "Choose password for new keyring" after the icon shows, and once answered the file holds only
// the reference.
TEST(KeyringFaults, NoDefaultCollectionAsksForANewKeyringAfterTheIcon)
{
    // A session bus of the test's own, which starts the desktop's services (the keyring's
    // prompter) when they are asked for.
    PrivateBus bus(PrivateBus::Address::Kept, PrivateBus::Services::Desktop);
    ASSERT_FALSE(bus.address().isEmpty());
    QTemporaryDir data; // no keyrings at all
    QProcess daemon;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus.address()));
    environment.insert("XDG_DATA_HOME", data.path());
    daemon.setProcessEnvironment(environment);
    daemon.start("gnome-keyring-daemon", {"--foreground", "--components=secrets"});
    ASSERT_TRUE(daemon.waitForStarted());
    QDBusConnection asker =
        QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), "asker");
    ASSERT_TRUE(Desktop::waitFor(
        [&] { return asker.interface()->isServiceRegistered("org.freedesktop.secrets"); }));

    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program(accountFor(server, "pw"));
    useBus(program, QString::fromUtf8(bus.address()));
    program.start();
    ASSERT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }))
        << "the icon docks";
    ASSERT_TRUE(Desktop::waitFor([&] { return !server.requests().isEmpty(); }))
        << "the start-up check runs with the password at once";
    EXPECT_TRUE(server.requests().first().endsWith("&PWD=pw"));

    QString prompt;
    ASSERT_TRUE(Desktop::waitFor([&] { return !(prompt = promptWindow()).isEmpty(); }, 20000))
        << "the new keyring is asked for after the icon";
    QTest::qWait(500);
    expectPromptShown(prompt, "keyring-new-collection");
    const QRect geometry = Desktop::windowGeometry(prompt);
    Desktop::xdotool({"mousemove", QString::number(geometry.center().x()),
                      QString::number(geometry.center().y())});
    Desktop::xdotool({"windowfocus", "--sync", prompt});
    Desktop::xdotool({"type", "--delay", "40", "new-keyring"});
    Desktop::xdotool({"key", "Tab"});
    Desktop::xdotool({"type", "--delay", "40", "new-keyring"});
    Desktop::xdotool({"key", "Return"});
    EXPECT_TRUE(Desktop::waitFor(
        [&] {
            QSettings stored(program.config().settingsPath(), QSettings::IniFormat);
            return stored.value("Mail Notification/Password").toString() == "@Keyring(Ostrel)";
        },
        15000))
        << "the password moved into the new keyring";
    EXPECT_EQ(program.process().state(), QProcess::Running);
    expectEndsAtOnceOnSigterm(program);
    daemon.kill();
    daemon.waitForFinished();
    QDBusConnection::disconnectFromBus("asker");
}
