#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/FakeBrowserDesktop.h"
#include "support/NotificationWatch.h"
#include "support/PrivateBus.h"
#include "support/ProgramUnderTest.h"
#include "support/TrayHosts.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

// The real program with the test desktop's real notification server (xfce4-notifyd, started
// by the bus) and settings daemon (xfconfd): what a person sees at new mail, what a click on
// the notification does, and the desktop's do-not-disturb.

namespace
{

FakeBrowserDesktop browser(FakeBrowserDesktop::Kind::HtmlDefault);

struct Account {
    DevServer server;
    Account()
    {
        server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    }
    void mail(const QString& count, const QString& date)
    {
        server.control("/control/mail",
                       {{"email", "jo@example.com"}, {"count", count}, {"date", date}});
    }
    // Checks every 3 seconds.
    QByteArray settings(const QByteArray& extra) const
    {
        return "[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
               "\nUsername=jo@example.com\nPassword=pw\nUpdate%20Delay=0.05\nUpdate%20On=1\n" +
               extra;
    }
};

QString popupOf(const ProgramUnderTest& program)
{
    for (const QString& window : Desktop::visibleWindowsOf(program.pid())) {
        if (Desktop::windowName(window) == "Form1")
            return window;
    }
    return QString();
}

bool setXfceDoNotDisturb(bool on)
{
    return QProcess::execute("xfconf-query", {"-c", "xfce4-notifyd", "-p", "/do-not-disturb", "-n",
                                              "-t", "bool", "-s", on ? "true" : "false"}) == 0;
}

qint64 soundBytes()
{
    return QFileInfo(qEnvironmentVariable("OSTREL_SOUND_FILE")).size();
}

// Waits until the program has finished `checks` more checks from now: the start of the one after
// them shows at the service.
bool waitForChecks(Account& account, int checks)
{
    const int seen = int(account.server.requests().size());
    return Desktop::waitFor([&] { return account.server.requests().size() > seen + checks; },
                            (checks + 2) * 3000);
}

// Once this returns true, every call made to the notification server before it is in `calls`: a
// call of the test's own, which the monitor prints after them.
bool monitorCaughtUp(NotificationCalls& calls)
{
    const int before = calls.count("GetServerInformation");
    QProcess call;
    call.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.Notifications",
                             "/org/freedesktop/Notifications",
                             "org.freedesktop.Notifications.GetServerInformation"});
    call.waitForFinished(10000);
    return Desktop::waitFor([&] { return calls.count("GetServerInformation") > before; }, 5000);
}

// The sink writes each sound over the last: a test that plays one leaves none behind.
struct EmptySoundSink {
    EmptySoundSink() { QFile::remove(qEnvironmentVariable("OSTREL_SOUND_FILE")); }
    ~EmptySoundSink() { QFile::remove(qEnvironmentVariable("OSTREL_SOUND_FILE")); }
};

} // namespace

TEST(NotificationsEndToEnd, NewMailShowsOneNotificationWhoseClickOpensTheInboxAndNoMailTakesItAway)
{
    if (RigTray::pid() <= 0)
        GTEST_SKIP() << "not on the test desktop";
    ASSERT_NE(NotificationServer::ensureRunning(), 0) << "xfce4-notifyd is installed";
    NotificationCalls calls;
    ASSERT_TRUE(calls.ready());

    Account account;
    account.mail("2", DevServer::mailDate());
    ProgramUnderTest program(account.settings("ShowNotification=1\nShowPopup=0\n"));
    browser.writeAssociations(program.config().dir());
    program.start();

    QStringList shown;
    ASSERT_TRUE(
        Desktop::waitFor([&] { return !(shown = NotificationServer::windows()).isEmpty(); }, 30000))
        << "the notification shows after the check";
    Desktop::screenshot("notification-new-mail");
    ASSERT_TRUE(waitForChecks(account, 2)) << "two more checks with the same mail";
    ASSERT_TRUE(monitorCaughtUp(calls));
    EXPECT_EQ(calls.count("Notify"), 1) << "one notification, not one per check\n"
                                        << calls.text().toStdString();
    EXPECT_TRUE(calls.text().contains("You have 2 new messages."));
    EXPECT_TRUE(calls.text().contains("email.arrived"));

    // The person clicks it: the inbox opens as from the tray menu. xfce4-notifyd draws the
    // notice's click (its "default" action) as a button at its bottom right; a click on the
    // text only dismisses it.
    const int before = browser.launches().size();
    const QRect at = Desktop::windowGeometry(shown.first());
    Desktop::xdotool({"mousemove", "--sync", QString::number(at.right() - 60),
                      QString::number(at.bottom() - 30), "click", "1"});
    const auto launches = browser.waitForLaunches(before + 1);
    ASSERT_EQ(launches.size(), before + 1) << "the click opens the inbox";
    EXPECT_TRUE(launches.last().arguments.value(0).contains(
        "launchapp.asp?EMAIL=jo%40example%2Ecom&fizzle="))
        << launches.last().arguments.value(0).toStdString();

    // Newer mail brings it back; no mail left takes it away.
    account.mail("3", DevServer::mailDate(60));
    ASSERT_TRUE(Desktop::waitFor([&] { return !NotificationServer::windows().isEmpty(); }, 15000));
    account.mail("0", DevServer::mailDate(60));
    EXPECT_TRUE(Desktop::waitFor([&] { return calls.count("CloseNotification") == 1; }, 15000));
    EXPECT_TRUE(Desktop::waitFor([&] { return NotificationServer::windows().isEmpty(); }, 10000))
        << "withdrawn when the mail is read";
}

TEST(NotificationsEndToEnd, DoNotDisturbKeepsThePopupAndSoundBackButStillNotifies)
{
    if (RigTray::pid() <= 0)
        GTEST_SKIP() << "not on the test desktop";
    ASSERT_NE(NotificationServer::ensureRunning(), 0);
    ASSERT_TRUE(setXfceDoNotDisturb(true));
    NotificationCalls calls;
    ASSERT_TRUE(calls.ready());

    Account account;
    account.mail("2", DevServer::mailDate());
    ProgramUnderTest program(account.settings("ShowNotification=1\nShowPopup=1\nPlaySound=1\n"));
    // The desktop's sound theme, which the stand-in browser's desktop hides; and the program's
    // do-not-disturb diagnostics, which say when it heard the setting change.
    QProcessEnvironment environment = program.process().processEnvironment();
    environment.insert("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    environment.insert("QT_LOGGING_RULES", "ostrel.donotdisturb=true");
    program.process().setProcessEnvironment(environment);
    program.keepErrorOutput();
    const EmptySoundSink sink;
    const qint64 soundBefore = soundBytes();
    program.start();

    ASSERT_TRUE(Desktop::waitFor([&] { return calls.count("Notify") == 1; }, 30000))
        << "the notification is still sent";
    // The popup and the sound go (or not) with the notification; by the end of the next check
    // the popup would be up, and the sound, played on a thread of its own, written.
    ASSERT_TRUE(waitForChecks(account, 1));
    EXPECT_TRUE(popupOf(program).isEmpty()) << "no popup slides out";
    EXPECT_EQ(soundBytes(), soundBefore) << "no sound plays";
    Desktop::screenshot("notification-do-not-disturb");

    // Do not disturb ends: the next new mail is told in full again, with its sound, by the
    // notification, which stands for the popup.
    ASSERT_TRUE(setXfceDoNotDisturb(false));
    EXPECT_TRUE(Desktop::waitFor([&] {
        return program.errorOutput().contains("Xfce's do-not-disturb changed: false");
    })) << program.errorOutput().toStdString();
    account.mail("3", DevServer::mailDate(60));
    EXPECT_TRUE(Desktop::waitFor([&] { return calls.count("Notify") == 2; }, 15000));
    EXPECT_TRUE(Desktop::waitFor([&] { return soundBytes() > soundBefore; }, 5000));
    ASSERT_TRUE(waitForChecks(account, 1));
    EXPECT_TRUE(popupOf(program).isEmpty()) << "one announcement";
    QProcess::execute("xfconf-query", {"-c", "xfce4-notifyd", "-p", "/do-not-disturb", "-r"});
}

TEST(NotificationsEndToEnd, WithNoTrayThePersonIsToldOnceAndNewMailIsNotified)
{
    if (RigTray::pid() <= 0)
        GTEST_SKIP() << "not on the test desktop";
    ASSERT_NE(NotificationServer::ensureRunning(), 0);
    RigTray::stop();
    NotificationCalls calls;
    ASSERT_TRUE(calls.ready());

    Account account;
    ProgramUnderTest program(account.settings("ShowNotification=0\nShowPopup=0\n"));
    browser.writeAssociations(program.config().dir());
    QElapsedTimer sinceStart;
    sinceStart.start();
    program.start();
    ASSERT_TRUE(Desktop::waitFor([&] { return calls.count("Notify") == 1; }, 20000))
        << "told after 10 s with no tray";
    // The program's own 10 s count from its start, which a coarse timer may end 5 % early.
    EXPECT_GE(sinceStart.elapsed(), 9500) << "not before 10 s";
    EXPECT_TRUE(calls.text().contains("No notification area found"));
    EXPECT_TRUE(calls.text().contains("gnome-shell-extension-appindicator"));
    ASSERT_TRUE(Desktop::waitFor([] { return !NotificationServer::windows().isEmpty(); }, 5000));
    Desktop::screenshot("notification-no-tray");

    account.mail("4", DevServer::mailDate());
    ASSERT_TRUE(Desktop::waitFor([&] { return calls.count("Notify") == 2; }, 15000))
        << "new mail is notified, whatever the check box says";
    EXPECT_TRUE(calls.text().contains("You have 4 new messages."));
    ASSERT_TRUE(waitForChecks(account, 1));
    ASSERT_TRUE(monitorCaughtUp(calls));
    EXPECT_EQ(calls.count("Notify"), 2) << "told once";

    ASSERT_TRUE(RigTray::start());
    EXPECT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }))
        << "the icon docks when a tray host appears";
}

TEST(NotificationsEndToEnd, WithNoTrayAndNoNotificationServerADialogTellsThePerson)
{
    if (RigTray::pid() <= 0)
        GTEST_SKIP() << "not on the test desktop";
    RigTray::stop();
    PrivateBus emptyBus(PrivateBus::Address::Kept); // no notification server, and none to start

    Account account;
    ProgramUnderTest program(account.settings("ShowPopup=0\n"));
    QProcessEnvironment environment = program.process().processEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(emptyBus.address()));
    program.process().setProcessEnvironment(environment);
    program.start();

    QString dialog;
    EXPECT_TRUE(Desktop::waitFor(
        [&] { return !(dialog = program.windowNamed("No notification area found")).isEmpty(); },
        15000))
        << "a dialog says what a notification would have";
    Desktop::screenshot("no-tray-dialog");
    EXPECT_TRUE(waitForChecks(account, 1)) << "the program goes on checking";
    EXPECT_EQ(program.process().state(), QProcess::Running);

    ASSERT_TRUE(RigTray::start());
    EXPECT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }));
}
