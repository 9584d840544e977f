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

namespace
{

// Whether KWallet's wallet holds an entry, asked without opening it (no window, no password):
// what the wallet's file says, so asked once the wallet service has written and closed it.
bool walletHolds(const QString& service, const QString& key)
{
    const QDBusMessage answer = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kWalletService, "/modules/kwalletd5", "org.kde.KWallet",
                                       "keyDoesNotExist")
            << QStringLiteral("kdewallet") << service << key,
        QDBus::Block, 10000);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().value(0).toBool();
}

// A person on KDE whose wallet is still to be made, the wallet service not running.
void freshWallet()
{
    ASSERT_TRUE(!walletServiceRuns() || stopWalletService());
    QDir(walletFolder()).removeRecursively();
    QFile settings(walletSettings());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write("[Wallet]\nFirst Use=false\n");
}

void forgetWallet()
{
    EXPECT_TRUE(stopWalletService());
    QDir(walletFolder()).removeRecursively();
    QFile::remove(walletSettings());
}

} // namespace

// An earlier version that lost the race with the wallet service on KDE kept the password in
// gnome-keyring: now that KWallet is chosen, the password is found there and moved, not lost.
TEST(KWalletTest, OnKdeAPasswordLeftInTheSecretServiceMovesToKWallet)
{
    if (!QDBusConnection::sessionBus().isConnected() || !walletServiceInstalled())
        GTEST_SKIP() << "KDE's wallet service is not installed (libkf5wallet-bin)";
    freshWallet();
    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "movedpw"}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@example.com\nPassword=@@Keyring(Ostrel)\n"
                             "Remember%20me=1\n");
    const QString service = KeychainSecretStore::serviceFor(program.config().settingsPath());
    // Written as that version wrote it: through QtKeychain, away from KDE (as this test runs).
    KeychainSecretStore secretService(10s, service);
    ASSERT_EQ(secretService.write("Password", "movedpw"), Status::Ok);

    program.keepErrorOutput();
    startOnKde(program);
    QString window;
    ASSERT_TRUE(Desktop::waitFor([&] { return !(window = walletWindow()).isEmpty(); }, 40000))
        << "KWallet asks for a new wallet to keep the password in\n"
        << program.errorOutput().toStdString();
    QTest::qWait(500);
    ASSERT_TRUE(setUpNewWallet(window));
    ASSERT_TRUE(Desktop::waitFor([&] { return !server.requests().isEmpty(); }, 30000))
        << program.errorOutput().toStdString();
    EXPECT_TRUE(server.requests().last().endsWith("PWD=movedpw"))
        << server.requests().last().toStdString();
    // Removed from gnome-keyring only after KWallet holds it.
    QString left;
    EXPECT_TRUE(Desktop::waitFor(
        [&] { return secretService.read("Password", &left) == Status::NotFound; }, 20000));
    EXPECT_FALSE(program.errorOutput().contains("movedpw")) << "never the secret in the log";

    ::kill(pid_t(program.pid()), SIGTERM);
    EXPECT_TRUE(program.waitForExit(5000));
    EXPECT_TRUE(stopWalletService());
    EXPECT_TRUE(walletHolds(service, "Password")) << program.errorOutput().toStdString();
    EXPECT_FALSE(walletHolds(service, "Username")) << "the question tells entries apart";
    secretService.remove("Password");
    forgetWallet();
}

// In neither keyring: no check goes out with an empty password, and the outcome is "no
// password" as before.
TEST(KWalletTest, OnKdeAPasswordInNeitherKeyringStaysMissing)
{
    if (!QDBusConnection::sessionBus().isConnected() || !walletServiceInstalled())
        GTEST_SKIP() << "KDE's wallet service is not installed (libkf5wallet-bin)";
    freshWallet();
    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@example.com\nPassword=@@Keyring(Ostrel)\n"
                             "Remember%20me=1\n");
    const QString service = KeychainSecretStore::serviceFor(program.config().settingsPath());
    KeychainSecretStore secretService(10s, service);
    secretService.remove("Password");

    program.keepErrorOutput();
    startOnKde(program);
    // KWallet makes its wallet before it answers a first read at all.
    QString window;
    ASSERT_TRUE(Desktop::waitFor([&] { return !(window = walletWindow()).isEmpty(); }, 40000))
        << program.errorOutput().toStdString();
    QTest::qWait(500);
    ASSERT_TRUE(setUpNewWallet(window));
    ASSERT_TRUE(Desktop::waitFor(
        [&] { return program.errorOutput().contains("the Secret Service holds no password"); },
        40000))
        << program.errorOutput().toStdString();
    // The outcome reaches the program: its icon shows, and no check went out.
    ASSERT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }, 20000));
    QTest::qWait(1000);
    EXPECT_TRUE(server.requests().isEmpty()) << server.requests().join('\n').toStdString();

    ::kill(pid_t(program.pid()), SIGTERM);
    EXPECT_TRUE(program.waitForExit(5000));
    forgetWallet();
}
