#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/FakeBrowserDesktop.h"
#include "support/PopupWindow.h"
#include "support/ProgramUnderTest.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// What a person does while a check waits on a slow server acts after the check's outcome is
// shown, in the order it was done, as if the program had been busy: the real program on trayer,
// driven with the mouse and keyboard. The server holds its answer until the test lets it go, so
// however slowly the desktop responds, the person acts while the check waits.

namespace
{

FakeBrowserDesktop browser(FakeBrowserDesktop::Kind::HtmlDefault);

const QByteArray kAccount = "\nUsername=jo@example.com\nPassword=pw\n";

QString windowOfProgramNamed(const ProgramUnderTest& program, const QString& name)
{
    for (const QString& window : Desktop::visibleWindowsOf(program.pid()))
        if (Desktop::windowName(window) == name)
            return window;
    return QString();
}

void clickAt(const QString& window, int x, int y)
{
    Desktop::xdotool(
        {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
}

// A right click on the icon opens the tray menu and Escape closes it: the program has served
// its event loop since, after what was posted before. False when no menu came or it stayed.
bool trayMenuOpensAndCloses(const ProgramUnderTest& program, const QString& icon)
{
    const QStringList before = Desktop::visibleWindowsOf(program.pid());
    Desktop::xdotool({"mousemove", "--window", icon, "11", "11", "click", "3"});
    const QStringList menus = program.newWindowsSince(before);
    if (menus.size() != 1)
        return false;
    Desktop::xdotool({"key", "Escape"});
    return Desktop::waitFor(
        [&] { return !Desktop::visibleWindowsOf(program.pid()).contains(menus[0]); });
}

// Bounds for what follows a server's answer or a person's act; generous, for a desktop under
// load: a passing run never waits them out.
constexpr int kAnswerMs = 60000;

} // namespace

TEST(OrderOfEffects, InputAndChoicesDuringACheckActAfterItsOutcomeInOrderAndOnce)
{
    // The account's server answers slowly and moves the account to another server, with a
    // larger smallest interval.
    DevServer first;
    DevServer moved;
    for (DevServer* server : {&first, &moved})
        server->control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + first.host().toUtf8() + kAccount +
                             "Update%20On=1\nUpdate%20Delay=.05\nShowPopup=1\nPlaySound=0\n");
    browser.writeAssociations(program.config().dir());
    program.start();
    QString icon;
    ASSERT_TRUE(Desktop::waitFor([&] { return !(icon = program.trayIconWindow()).isEmpty(); }));
    const QString window = program.doubleClickIcon(icon);
    ASSERT_FALSE(window.isEmpty());
    // The menu bar above the client area of 253 x 137 pixels.
    const int menuBar = Desktop::windowGeometry(window).height() - 137;

    first.control("/control/push", {{"sServerName", moved.host()}, {"iMinCheckTime", "10"}});
    first.control("/control/fault", {{"kind", "hold"}});
    const qsizetype before = first.requests().size();
    ASSERT_TRUE(Desktop::waitFor([&] { return first.requests().size() > before; }, kAnswerMs))
        << "a timed check starts";

    // During the check: 7 typed over the interval and Ok pressed (with a minimum of 5 it would
    // be taken), then "My Ostrel Inbox" chosen twice in the tray menu.
    Desktop::xdotool({"windowfocus", "--sync", window});
    clickAt(window, 143, menuBar + 50); // the interval box
    Desktop::xdotool({"key", "ctrl+a", "7"});
    clickAt(window, 140, menuBar + 116); // Ok
    ASSERT_TRUE(program.chooseFromTrayMenu(icon, 0));
    ASSERT_TRUE(program.chooseFromTrayMenu(icon, 0));
    Desktop::screenshot("order-during-check");
    // The menus closed with the choices, so a choice that acted at once has started its browser,
    // which has recorded itself once no stand-in runs.
    ASSERT_TRUE(browser.waitUntilNoneRuns());
    EXPECT_TRUE(windowOfProgramNamed(program, "Invalid Interval").isEmpty());
    EXPECT_TRUE(browser.launches().isEmpty()) << "nothing acts while the check waits";

    // The answer's smallest interval is in force when the held Ok acts: it refuses 7.
    first.control("/control/fault", {{"kind", "none"}});
    QString box;
    ASSERT_TRUE(Desktop::waitFor(
        [&] { return !(box = windowOfProgramNamed(program, "Invalid Interval")).isEmpty(); },
        kAnswerMs));
    Desktop::screenshot("order-held-ok-after-outcome");
    EXPECT_FALSE(program.config().settingsBytes().contains("Update%20Delay=7"));
    ASSERT_TRUE(browser.waitUntilNoneRuns());
    EXPECT_TRUE(browser.launches().isEmpty()) << "the inbox comes after the box, in order";

    // Closed: the inbox opens once, on the server the check's answer moved the account to.
    Desktop::xdotool({"windowfocus", "--sync", box});
    Desktop::xdotool({"key", "Return"});
    const auto launches = browser.waitForLaunches(1);
    ASSERT_EQ(launches.size(), 1);
    ASSERT_EQ(launches[0].arguments.size(), 1);
    EXPECT_TRUE(launches[0].arguments[0].startsWith("http://" + moved.host().toUtf8() + "/"))
        << launches[0].arguments[0].constData();
    // A choice made now acts after all the held ones did: it is the second start, not the third.
    ASSERT_TRUE(program.chooseFromTrayMenu(icon, 0));
    ASSERT_EQ(browser.waitForLaunches(2).size(), 2);
    ASSERT_TRUE(browser.waitUntilNoneRuns());
    EXPECT_EQ(browser.launches().size(), 2) << "two choices during one wait act once";
    EXPECT_EQ(program.process().state(), QProcess::Running);
}

TEST(OrderOfEffects, ABoxAChoiceOpensAfterACheckStopsNeitherTheChecksNorTheirOutcome)
{
    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() + kAccount +
                             "Update%20On=1\nUpdate%20Delay=.05\nShowPopup=1\nPlaySound=0\n");
    // A desktop with no web browser: "My Ostrel Inbox" says so in a box.
    QTemporaryDir nothing;
    QProcessEnvironment environment = program.process().processEnvironment();
    environment.insert("XDG_DATA_HOME", nothing.path());
    environment.insert("XDG_DATA_DIRS", nothing.path());
    program.process().setProcessEnvironment(environment);
    program.start();
    QString icon;
    ASSERT_TRUE(Desktop::waitFor([&] { return !(icon = program.trayIconWindow()).isEmpty(); }));

    server.control("/control/fault", {{"kind", "hold"}});
    const qsizetype before = server.requests().size();
    ASSERT_TRUE(Desktop::waitFor([&] { return server.requests().size() > before; }, kAnswerMs))
        << "a timed check starts";
    ASSERT_TRUE(program.chooseFromTrayMenu(icon, 0)); // "My Ostrel Inbox"
    server.control("/control/fault", {{"kind", "none"}});
    QString box;
    ASSERT_TRUE(Desktop::waitFor(
        [&] { return !(box = windowOfProgramNamed(program, "Browser Not Found")).isEmpty(); },
        kAnswerMs));

    // While it is open, the timed checks go on and new mail they find rises the popup.
    const QString now = DevServer::mailDate();
    server.control("/control/mail", {{"email", "jo@example.com"}, {"count", "2"}, {"date", now}});
    const qsizetype open = server.requests().size();
    EXPECT_TRUE(Desktop::waitFor([&] { return server.requests().size() >= open + 2; }, kAnswerMs))
        << "timed checks go on while the box is open";
    EXPECT_TRUE(
        Desktop::waitFor([&] { return !PopupWindow::fullyOut(program).isEmpty(); }, kAnswerMs))
        << "and their outcome shows";
    Desktop::screenshot("order-box-and-popup");
    EXPECT_FALSE(windowOfProgramNamed(program, "Browser Not Found").isEmpty());

    // Closed, it stays closed: the one choice acted once.
    Desktop::xdotool({"windowfocus", "--sync", box});
    Desktop::xdotool({"key", "Return"});
    EXPECT_TRUE(Desktop::waitFor(
        [&] { return windowOfProgramNamed(program, "Browser Not Found").isEmpty(); }, kAnswerMs));
    // A timed check after the close: a second box from the same choice would be up by then.
    const qsizetype closed = server.requests().size();
    EXPECT_TRUE(Desktop::waitFor([&] { return server.requests().size() > closed; }, kAnswerMs));
    EXPECT_TRUE(windowOfProgramNamed(program, "Browser Not Found").isEmpty());
    EXPECT_EQ(program.process().state(), QProcess::Running);
}

TEST(OrderOfEffects, ASecondStartDuringTheStartUpCheckRaisesTheWindowAfterIt)
{
    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    server.control("/control/fault", {{"kind", "hold"}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() + kAccount);
    program.start();
    ASSERT_TRUE(Desktop::waitFor([&] { return !server.requests().isEmpty(); }, kAnswerMs))
        << "the start-up check waits on the server";

    QProcess second;
    second.setProcessEnvironment(program.process().processEnvironment());
    second.start(qEnvironmentVariable("OSTREL_NOTIFIER"), {});
    ASSERT_TRUE(second.waitForFinished(kAnswerMs));
    EXPECT_EQ(second.exitCode(), 0) << "the second start hands over and ends";
    // The running copy answered the second start from its window thread, so a window raised at
    // once would show now.
    EXPECT_TRUE(program.windowNamed("Ostrel Mail Check").isEmpty())
        << "not while the start-up check waits";

    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    server.control("/control/fault", {{"kind", "none"}});
    QString window;
    ASSERT_TRUE(Desktop::waitFor(
        [&] { return !(window = program.windowNamed("Ostrel Mail Check")).isEmpty(); }, kAnswerMs))
        << "the window comes up once the start-up check is done";
    std::printf("    the window came up %lld ms after the start-up check's answer was let go\n",
                sinceAnswer.elapsed());
    const QString icon = program.trayIconWindow();
    ASSERT_FALSE(icon.isEmpty()) << "after the load step";
    Desktop::screenshot("second-start-after-start-up-check");
    // Up to stay: not withdrawn again by anything the start had left in the event loop.
    ASSERT_TRUE(trayMenuOpensAndCloses(program, icon));
    EXPECT_FALSE(program.windowNamed("Ostrel Mail Check").isEmpty());
}
