/*
 * Changes do-not-disturb the way each desktop does and checks that DesktopDoNotDisturb::active()
 * follows. A change goes from a command-line tool to the settings daemon, or straight from the
 * fake server, and the tests then poll until the object agrees. The bus and the settings folder
 * are globals shared by the tests, set up before the first one runs. Each test starts the daemon
 * or server it needs, and those that change a stored setting put it back at the end, because the
 * folder outlives them.
 */
#include "desktop/notifications/DesktopDoNotDisturb.h"
#include "support/Desktop.h"
#include "support/FakeNotificationServer.h"
#include "support/LogCapture.h"
#include "support/PrivateBus.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

// Each desktop's do-not-disturb, set as that desktop sets it: Xfce's in a real xfconfd, GNOME's
// in real GSettings (dconf), KDE's as the notification server's Inhibited property (a server
// in the test; Plasma's own is not installed here). On a bus of the test's own, so that only
// the daemons each test runs are there.

namespace
{

PrivateBus bus;

// The settings daemons keep their files in a folder of the test's own.
struct Home {
    QTemporaryDir dir;
    // Runs before main(), so the environment is in place before a test starts a daemon or a tool;
    // these inherit it from the test process.
    Home()
    {
        setenv("XDG_CONFIG_HOME", qPrintable(dir.path() + "/config"), 1);
        setenv("XDG_RUNTIME_DIR", qPrintable(dir.path() + "/runtime"), 1);
        QDir().mkpath(dir.path() + "/runtime");
        // Owner-only access, as the XDG base directory specification asks of a runtime folder.
        QFile::setPermissions(dir.path() + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The gsettings tool is a process of its own, so a value it sets has to be stored through
        // dconf to be visible here; a backend in memory would lose it.
        setenv("GSETTINGS_BACKEND", "dconf", 1);
    }
} home;

class Daemon
{
public:
    // Returns before the daemon has its name on the bus, so the tests wait with hasOwner() before
    // they use it.
    explicit Daemon(const QString& program) { m_process.start(program, {}); }
    ~Daemon()
    {
        m_process.terminate();
        // Gives the daemon three seconds to end by itself, then kills it. The wait after that
        // collects the ended process before the QProcess is destroyed.
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

// False when the program cannot be started, takes longer than ten seconds or exits with an error,
// so one ASSERT_TRUE covers them all.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

bool hasOwner(const QString& name)
{
    // The bus answers GetNameOwner with an error while nobody holds the name, which makes
    // dbus-send fail. Asking does not start the service.
    return run("dbus-send",
               {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner", "string:" + name});
}

// Returns at once if the value already holds, so it proves a change only when the state before was
// the opposite; the tests alternate for that reason.
bool becomes(const DesktopDoNotDisturb& quiet, bool value)
{
    return Desktop::waitFor([&] { return quiet.active() == value; }, 5000);
}

} // namespace

TEST(DoNotDisturb, NoDesktopSettingMeansNotQuiet)
{
    DesktopDoNotDisturb quiet;
    EXPECT_FALSE(quiet.active()) << "before it starts";
    // Its diagnostics say when the bus has answered for the server and for xfconfd.
    const LogCapture log("ostrel.donotdisturb=true");
    quiet.start();
    // The answer is false before the bus has replied as well, so the check below means something
    // only once both replies are in.
    ASSERT_TRUE(Desktop::waitFor([&] {
        return log.has("ostrel.donotdisturb: Inhibited not read:") &&
               log.has("ostrel.donotdisturb: no xfconfd on the bus");
    })) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(quiet.active()) << "no server, no xfconfd, GNOME's banners at their default";
}

TEST(DoNotDisturb, XfcesSettingIsFollowedAsItChanges)
{
    Daemon xfconfd("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd");
    ASSERT_TRUE(Desktop::waitFor([] { return hasOwner("org.xfce.Xfconf"); }, 10000));
    // `-n` with a type creates the property if it does not exist yet. `-s` comes last because each
    // call appends the value to set.
    const QStringList set = {"-c", "xfce4-notifyd", "-p", "/do-not-disturb", "-n",
                             "-t", "bool",          "-s"};
    ASSERT_TRUE(run("xfconf-query", set + QStringList{"true"}));

    DesktopDoNotDisturb quiet;
    quiet.start();
    EXPECT_TRUE(becomes(quiet, true)) << "read at start";
    ASSERT_TRUE(run("xfconf-query", set + QStringList{"false"}));
    EXPECT_TRUE(becomes(quiet, false)) << "followed when it changes";
    ASSERT_TRUE(run("xfconf-query", set + QStringList{"true"}));
    EXPECT_TRUE(becomes(quiet, true));
    // Removes the property, which also leaves nothing set for later tests.
    ASSERT_TRUE(run("xfconf-query", {"-c", "xfce4-notifyd", "-p", "/do-not-disturb", "-r"}));
    EXPECT_TRUE(becomes(quiet, false)) << "a removed setting is not quiet";
}

TEST(DoNotDisturb, GnomesBannersSettingIsReadWhenAsked)
{
    Daemon dconf("/usr/libexec/dconf-service");
    ASSERT_TRUE(Desktop::waitFor([] { return hasOwner("ca.desrt.dconf"); }, 10000));
    DesktopDoNotDisturb quiet;
    quiet.start();
    EXPECT_FALSE(quiet.active());
    // The setting has the opposite sense: show-banners false means quiet.
    ASSERT_TRUE(
        run("gsettings", {"set", "org.gnome.desktop.notifications", "show-banners", "false"}));
    EXPECT_TRUE(becomes(quiet, true)) << "banners off is do not disturb";
    // Back to the schema's default, so the stored value does not make a later test quiet.
    ASSERT_TRUE(run("gsettings", {"reset", "org.gnome.desktop.notifications", "show-banners"}));
    EXPECT_TRUE(becomes(quiet, false));
}

TEST(DoNotDisturb, TheNotificationServersInhibitedPropertyIsFollowed)
{
    FakeNotificationServer server;
    // Set before the server starts, so that the first check covers the initial read and not a
    // change signal.
    server.setInhibited(true);
    ASSERT_TRUE(server.start());
    DesktopDoNotDisturb quiet;
    quiet.start();
    EXPECT_TRUE(becomes(quiet, true)) << "read at start";
    server.setInhibited(false);
    EXPECT_TRUE(becomes(quiet, false)) << "followed when it changes";
    server.setInhibited(true);
    EXPECT_TRUE(becomes(quiet, true));
    server.stop();
    EXPECT_TRUE(becomes(quiet, false)) << "a server gone inhibits nothing";
}
