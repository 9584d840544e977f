// On KDE the password goes to KWallet and comes from it, every time, with KDE's wallet service
// not yet running when the program asks: D-Bus starts it, slowly as on a busy machine at log-in,
// and the program waits for it before QtKeychain picks a keyring, although gnome-keyring
// answers on the same bus at once. The wallet's set-up and its password window are answered
// with real X input.

#include "desktop/keyring/KeychainSecretStore.h"
#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/KeyringDesktop.h"
#include "support/ProgramUnderTest.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using Status = SecretStore::Status;
using namespace std::chrono_literals;
using namespace KeyringDesktop;

namespace
{

// The wallet service's own files on the test desktop: its settings and its wallets.
QString walletSettings()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/kwalletrc";
}
QString walletFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + "/kwalletd";
}

// The bus of the test desktop starts the wallet service two seconds late: QtKeychain's own
// question, which waits half a second, would find no wallet and take gnome-keyring. The bus
// reads its own folder before the system's (scripts/with-desktop).
class SlowWalletStart
{
public:
    SlowWalletStart()
        : m_file(qEnvironmentVariable("XDG_RUNTIME_DIR") +
                 "/dbus-1/services/org.kde.kwalletd5.service")
    {
        QDir().mkpath(QFileInfo(m_file).absolutePath());
        QFile service(m_file);
        if (service.open(QIODevice::WriteOnly | QIODevice::Truncate))
            service.write(
                "[D-BUS Service]\nName=org.kde.kwalletd5\nExec=/bin/sh -c 'sleep 2; exec " +
                QStandardPaths::findExecutable("kwalletd5").toUtf8() + "'\n");
        reloadBus();
    }
    ~SlowWalletStart()
    {
        QFile::remove(m_file);
        reloadBus();
    }

    // The bus reads its service folders again.
    static void reloadBus()
    {
        QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "ReloadConfig"),
            QDBus::Block, 5000);
    }

private:
    QString m_file;
};

void startOnKde(ProgramUnderTest& program)
{
    QProcessEnvironment environment = program.process().processEnvironment();
    environment.insert("XDG_CURRENT_DESKTOP", "KDE");
    environment.insert("KDE_SESSION_VERSION", "5");
    environment.insert("KDE_FULL_SESSION", "true");
    // Which keyring answered, in the test's output.
    environment.insert("QT_LOGGING_RULES", "ostrel.keyring=true");
    program.process().setProcessEnvironment(environment);
    program.start();
}

} // namespace

TEST(KWalletTest, OnKdeThePasswordGoesToKWalletAndComesBackWithTheServiceStartedCold)
{
    if (!QDBusConnection::sessionBus().isConnected() || !walletServiceInstalled())
        GTEST_SKIP() << "KDE's wallet service is not installed (libkf5wallet-bin)";
    ASSERT_TRUE(!walletServiceRuns() || stopWalletService());
    QDir(walletFolder()).removeRecursively();
    // A person who has used KDE before: its first-use introduction is behind them, the wallet
    // itself is still to be made.
    QFile settings(walletSettings());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write("[Wallet]\nFirst Use=false\n");
    settings.close();

    const SlowWalletStart slowly;
    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    // An earlier version's clear password: it moves into the desktop's keyring once the icon
    // shows, which on KDE is KWallet.
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@example.com\nPassword=pw\nRemember%20me=1\n");
    const QString service = KeychainSecretStore::serviceFor(program.config().settingsPath());
    startOnKde(program);
    ASSERT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }, 20000));

    QString window;
    ASSERT_TRUE(Desktop::waitFor([&] { return !(window = walletWindow()).isEmpty(); }, 30000))
        << "KWallet asks for a new wallet";
    QTest::qWait(500);
    Desktop::screenshot("kwallet-new-wallet");
    ASSERT_TRUE(setUpNewWallet(window));
    ASSERT_TRUE(Desktop::waitFor(
        [&] { return program.config().settingsBytes().contains("Password=@@Keyring(Ostrel)"); },
        30000))
        << program.config().settingsBytes().toStdString();
    EXPECT_TRUE(QFile::exists(walletFolder() + "/kdewallet.kwl"));
    // Not in gnome-keyring, which answers on the same bus.
    KeychainSecretStore secretService(10s, service);
    QString elsewhere;
    EXPECT_EQ(secretService.read("Password", &elsewhere), Status::NotFound);

    ::kill(pid_t(program.pid()), SIGTERM);
    ASSERT_TRUE(program.waitForExit(5000));
    ASSERT_TRUE(stopWalletService());

    // The next start, the wallet service stopped again: the start-up check goes out with the
    // password from KWallet once the person has opened the wallet.
    const int before = server.requests().size();
    startOnKde(program);
    ASSERT_TRUE(Desktop::waitFor([&] { return !(window = walletWindow()).isEmpty(); }, 30000))
        << "KWallet asks for the wallet's password";
    QTest::qWait(500);
    Desktop::screenshot("kwallet-open-wallet");
    EXPECT_EQ(server.requests().size(), before) << "no check before the password is there";
    openWallet(window);
    const bool checked = Desktop::waitFor([&] { return server.requests().size() > before; }, 30000);
    Desktop::screenshot("kwallet-opened");
    ASSERT_TRUE(checked);
    EXPECT_TRUE(server.requests().last().endsWith("VALIDATE=1&EMAIL=jo%40example%2Ecom&PWD=pw"))
        << server.requests().last().toStdString();

    ::kill(pid_t(program.pid()), SIGTERM);
    EXPECT_TRUE(program.waitForExit(5000));
    EXPECT_TRUE(stopWalletService());
    QDir(walletFolder()).removeRecursively();
    QFile::remove(walletSettings());
}
