/*
 * Runs the real program against a development server and watches it from outside, through its
 * windows, error output, exit state and settings file. Each test starts a server with one account,
 * builds settings that point to it and then starts the program, in that order because the settings
 * need the server's host. What the program shows appears some time after its start, so the tests
 * poll for it instead of looking once. The tray host and the session keyring outlive a single
 * test, so tests that change them tidy up at the end.
 */
#include "desktop/keyring/KeychainSecretStore.h"
#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/ProgramUnderTest.h"
#include "support/TrayHosts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

#include <csignal>

// The real program on the test desktop with trayer as the tray host, driven with the mouse.

namespace
{

// The name and password must match the account made by serverWithAccount, or the program's login
// would not fit the server. The extra text follows without a header, so its keys fall into the
// same group.
QByteArray settingsFor(const DevServer& server, const QByteArray& extra = {})
{
    return "[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
           "\nUsername=jo@example.com\nPassword=pw\n" + extra;
}

// The caller owns the returned server; the tests put it in a unique_ptr at once.
DevServer* serverWithAccount()
{
    auto* server = new DevServer;
    server->control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    return server;
}

} // namespace

TEST(EndToEnd, TheTrayIconOpensTheWindowAndItsMenuAndExitRemovesIt)
{
    std::unique_ptr<DevServer> server(serverWithAccount());
    ProgramUnderTest program(settingsFor(*server));
    program.start();

    QString icon;
    // The lambda stores the window's id while it polls, so the id found last is still in icon for
    // the clicks below.
    ASSERT_TRUE(Desktop::waitFor([&] { return !(icon = program.trayIconWindow()).isEmpty(); }))
        << "the icon docks in the tray";
    EXPECT_TRUE(program.windowNamed("Ostrel Mail Check").isEmpty())
        << "with an account stored the window stays hidden";
    Desktop::screenshot("tray-icon");

    const QString window = program.doubleClickIcon(icon);
    ASSERT_FALSE(window.isEmpty()) << "a double click brings the window up";
    Desktop::screenshot("main-window");
    // The window manager's icon: the theme's when installed, here the painted envelope.
    QProcess xprop;
    xprop.start("xprop", {"-id", window, "_NET_WM_ICON"});
    ASSERT_TRUE(xprop.waitForFinished());
    EXPECT_TRUE(xprop.readAllStandardOutput().contains("Icon (16 x 16)"))
        << "the window carries the application's icon";

    // The windows already visible are noted before the click, so that the menu can be recognised
    // as the one that is new.
    const QStringList before = Desktop::visibleWindowsOf(program.pid());
    // Button 3 is the right mouse button, pressed at a point inside the icon's own window.
    Desktop::xdotool({"mousemove", "--window", icon, "11", "11", "click", "3"});
    const QStringList menus = program.newWindowsSince(before);
    ASSERT_EQ(menus.size(), 1) << "one right click opens one menu";
    Desktop::screenshot("tray-menu");

    ProgramUnderTest::chooseLastOfThreeItems(menus.first()); // "Exit"
    ASSERT_TRUE(program.waitForExit());
    // The exit code means something only after a normal exit, so the way the process ended is
    // checked first.
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

TEST(EndToEnd, TheServersShutdownOrderEndsTheProgram)
{
    // Any text is an order, "False" too; it comes with the start-up check's answer.
    std::unique_ptr<DevServer> server(serverWithAccount());
    // Set before the program starts, so that the order is already waiting at its first check.
    server->control("/control/push", {{"bShutDown", "False"}});
    ProgramUnderTest program(settingsFor(*server));
    program.start();
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

TEST(EndToEnd, TerminationSignalsEndTheProgramCleanly)
{
    std::unique_ptr<DevServer> server(serverWithAccount());
    ProgramUnderTest program(settingsFor(*server));
    program.start();
    // Waiting for the icon makes sure the signal reaches a program that is up and running, not one
    // still starting.
    ASSERT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }));
    ::kill(static_cast<pid_t>(program.pid()), SIGTERM);
    ASSERT_TRUE(program.waitForExit());
    // A SIGTERM left to its default action would kill the process, and QProcess would report
    // CrashExit here.
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

TEST(EndToEnd, ATrayHostThatStartsLateOrRestartsStillGetsTheIcon)
{
    // The test has to stop the desktop's tray host and start it again, so it needs one that it can
    // control.
    if (RigTray::pid() <= 0)
        GTEST_SKIP() << "not on the test desktop";
    RigTray::stop();

    std::unique_ptr<DevServer> server(serverWithAccount());
    ProgramUnderTest program(settingsFor(*server));
    program.keepErrorOutput();
    QElapsedTimer sinceStart;
    // Started before the program, so the time measured includes the whole of the program's own
    // wait and cannot come out shorter than it.
    sinceStart.start();
    program.start();

    // After 10 s with no host, the person is told, once, and the program keeps waiting.
    const QString notice = "No notification area (system tray) was found within 10 seconds";
    // The limit of 60 s leaves room for a slow machine; the check after it sets the lower bound.
    EXPECT_TRUE(Desktop::waitFor([&] { return program.errorOutput().contains(notice); }, 60000))
        << program.errorOutput().toStdString();
    EXPECT_GE(sinceStart.elapsed(), 10000) << "not before 10 s";
    EXPECT_TRUE(program.trayIconWindow().isEmpty());
    EXPECT_EQ(program.errorOutput().count(notice), 1) << program.errorOutput().toStdString();
    EXPECT_EQ(program.process().state(), QProcess::Running);

    // Tray hosts of this test's own. They must not hold the test's output open, or the test
    // runner waits for them.
    const auto trayer = [](QProcess& process) {
        process.setProgram("trayer");
        process.setArguments({"--edge", "bottom", "--align", "right", "--widthtype", "request",
                              "--height", "24", "--SetDockType", "true", "--SetPartialStrut",
                              "true", "--transparent", "false", "--tint", "0x808080"});
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    };
    QProcess late;
    trayer(late);
    late.start();
    EXPECT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }))
        << "the icon docks once a tray host appears";
    EXPECT_EQ(program.errorOutput().count(notice), 1) << "told once, not again while it waited";

    late.kill();
    late.waitForFinished();
    // The old icon must be gone before the next host starts, or the last wait could be met by the
    // icon still left from this one.
    ASSERT_TRUE(Desktop::waitFor([&] { return program.trayIconWindow().isEmpty(); }))
        << "the icon leaves with its host";
    // The test desktop's own host comes back, for the tests after this one.
    ASSERT_TRUE(RigTray::start());
    EXPECT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }))
        << "the icon docks again when the tray host restarts";
    EXPECT_EQ(program.process().state(), QProcess::Running);
}

// A second settings file (the demo's, another profile) whose clear password moves into the
// keyring at start-up must not replace the password of the usual settings file.
TEST(EndToEnd, AnotherSettingsFileLeavesTheUsualPasswordInTheKeyringAlone)
{
    KeychainSecretStore usual(
        std::chrono::seconds(10),
        KeychainSecretStore::serviceFor(QDir::homePath() + "/.config/Ostrel/Ostrel.conf"));
    ASSERT_EQ(usual.write("Password", "the real one"), SecretStore::Status::Ok);

    std::unique_ptr<DevServer> server(serverWithAccount());
    ProgramUnderTest program(settingsFor(*server));
    program.start();
    // The program rewrites the file from its own process, so each round opens the settings anew
    // until the reference has replaced the clear password.
    ASSERT_TRUE(Desktop::waitFor([&] {
        QSettings stored(program.config().settingsPath(), QSettings::IniFormat);
        return stored.value("Mail Notification/Password").toString() == "@Keyring(Ostrel)";
    })) << "the clear password moved into the keyring";

    QString secret;
    ASSERT_EQ(usual.read("Password", &secret), SecretStore::Status::Ok);
    EXPECT_EQ(secret, "the real one");
    // The program's own password must be under the service name made from its settings path, apart
    // from the usual entry read above.
    KeychainSecretStore own(std::chrono::seconds(10),
                            KeychainSecretStore::serviceFor(program.config().settingsPath()));
    ASSERT_EQ(own.read("Password", &secret), SecretStore::Status::Ok);
    EXPECT_EQ(secret, "pw");
    // Both entries are in the session's keyring, where they would otherwise stay for later tests
    // to find.
    own.remove("Password");
    usual.remove("Password");
}
