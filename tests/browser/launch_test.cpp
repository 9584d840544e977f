/*
 * Starts a fake browser through InboxLauncher and GioBrowserStarter and checks what reaches it:
 * the address as a single argument, and the startup id and activation token. Each test opens
 * through launchWith, which waits for the one new launch and hands back its record. The fake
 * desktop is shared by the tests and its list of launches grows from one to the next, so a launch
 * is found by its position after those already there. The fizzle values start over with each new
 * launcher, which is what lets a test predict them.
 */
#include "core/inbox/FizzleGenerator.h"
#include "core/settings/GlobalVar.h"
#include "desktop/browser/GioBrowserStarter.h"
#include "support/FakeBrowserDesktop.h"
#include "support/MessageBoxAnswerer.h"
#include "windows/browser/InboxLauncher.h"

#include <QInputEvent>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{

FakeBrowserDesktop desktop(FakeBrowserDesktop::Kind::HtmlDefault);

// Opens with the launcher and returns what the browser was started with.
FakeBrowserDesktop::Launch launchWith(const std::function<void()>& open)
{
    // With 4 launches on record the new one is at index 4. If none arrives, the caller gets an
    // empty Launch and the failure is already noted by the EXPECT.
    const int before = desktop.launches().size();
    open();
    const auto launches = desktop.waitForLaunches(before + 1);
    EXPECT_EQ(launches.size(), before + 1);
    return launches.size() > before ? launches.at(before) : FakeBrowserDesktop::Launch{};
}

} // namespace

TEST(InboxLaunch, TheInboxAddressReachesTheBrowserAsItsOnlyArgument)
{
    struct Case {
        QString server;
        QString user;
        QByteArray expected; // up to the fizzle value
    };
    // The user name is escaped, dots included: x y+z becomes x+y%2Bz. The server name goes in as
    // it is, even with a space or a port.
    const Case cases[] = {
        {"mail.ostrel.example", "jo.doe@ostrel.example",
         "http://mail.ostrel.example/webmail2/launchapp.asp?EMAIL=jo%2Edoe%40ostrel%2Eexample"
         "&fizzle="},
        {"my host", "a@b", "http://my host/webmail2/launchapp.asp?EMAIL=a%40b&fizzle="},
        {"mail.ostrel.example", "",
         "http://mail.ostrel.example/webmail2/launchapp.asp?EMAIL=&fizzle="},
        {"127.0.0.1:8080", "x y+z",
         "http://127.0.0.1:8080/webmail2/launchapp.asp?EMAIL=x+y%2Bz&fizzle="},
    };
    MessageBoxAnswerer answerer;
    GlobalVar state;
    state.sPassword = "secret-pass";
    QWidget owner;
    GioBrowserStarter browser;
    InboxLauncher launcher(state, browser, &owner);
    // Steps along with the launcher's own generator: one next() for each OpenInbox, or all later
    // addresses would be compared with the wrong value.
    FizzleGenerator expectedFizzle;
    for (const Case& c : cases) {
        state.sServerName = c.server;
        state.sUserName = c.user;
        const auto launch = launchWith([&] { launcher.OpenInbox(); });
        ASSERT_EQ(launch.arguments.size(), 1) << c.expected.constData();
        EXPECT_EQ(launch.arguments.at(0),
                  c.expected + FizzleGenerator::text(expectedFizzle.next()).toUtf8());
        EXPECT_FALSE(launch.arguments.at(0).contains("secret"));
    }
    EXPECT_TRUE(answerer.seen.isEmpty());
}

TEST(InboxLaunch, TwoRunsNumberTheirInboxAddressesAlike)
{
    GlobalVar state;
    state.sServerName = "mail.ostrel.example";
    state.sUserName = "jo@ostrel.example";
    QList<QByteArray> runs[2];
    // A new launcher for each run restarts the sequence; the three openings inside a run share one
    // launcher.
    for (auto& run : runs) {
        GioBrowserStarter browser;
        InboxLauncher launcher(state, browser, nullptr);
        for (int i = 0; i < 3; ++i)
            run.append(launchWith([&] { launcher.OpenInbox(); }).arguments.value(0));
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Within a run, each address is fresh.
    EXPECT_NE(runs[0][0], runs[0][1]);
    EXPECT_NE(runs[0][1], runs[0][2]);
}

TEST(InboxLaunch, AnyAddressGoesThroughByteForByteWithNoShell)
{
    // The %26 must be neither decoded nor escaped again, and the spaces and quotes must not split
    // the argument; a shell would run the touch and leave the file checked below.
    const QByteArray url =
        "http://a b/x?q=1&r=%26 'quoted' \"d\" $(touch /tmp/ostrel-pwned);`id`|*";
    GioBrowserStarter browser;
    InboxLauncher launcher(GlobalVar{}, browser, nullptr);
    const auto launch = launchWith([&] { launcher.OpenInBrowser(QString::fromUtf8(url)); });
    ASSERT_EQ(launch.arguments.size(), 1);
    EXPECT_EQ(launch.arguments.at(0), url);
    EXPECT_FALSE(QFile::exists("/tmp/ostrel-pwned"));
}

TEST(InboxLaunch, TheBrowserGetsTheTimeOfTheUsersLastInputAndNoStaleToken)
{
    // Set before the first start, so that a browser which merely inherited this process's
    // environment would show the stale values instead of (none).
    qputenv("DESKTOP_STARTUP_ID", "stale-token_TIME1");
    qputenv("XDG_ACTIVATION_TOKEN", "stale-token");
    GlobalVar state;
    state.sServerName = "mail.ostrel.example";

    GioBrowserStarter browser;
    InboxLauncher beforeInput(state, browser, nullptr);
    auto launch = launchWith([&] { beforeInput.OpenInbox(); });
    EXPECT_EQ(launch.startupId, "(none)");
    EXPECT_EQ(launch.activationToken, "(none)");

    // A real click on a window of ours, through the X server.
    InboxLauncher launcher(state, browser, nullptr);
    QWidget window;
    window.setGeometry(100, 100, 120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct ReleaseTime : QObject {
        quint64 time = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonRelease)
                time = static_cast<QInputEvent*>(event)->timestamp();
            // False lets the window handle the event as well.
            return false;
        }
    } release;
    window.installEventFilter(&release);
    const QPoint centre = window.mapToGlobal(window.rect().center());
    QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(centre.x()),
                                  QString::number(centre.y()), "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return release.time != 0; }, 10000));

    launch = launchWith([&] { launcher.OpenInbox(); });
    EXPECT_TRUE(launch.startupId.startsWith("ostrel-notifier-")) << launch.startupId.constData();
    // A release at 123456 must give an id ending in _TIME123456.
    EXPECT_TRUE(launch.startupId.endsWith("_TIME" + QByteArray::number(release.time)))
        << launch.startupId.constData();
}

// A token the desktop handed with a notification's click goes to the browser that click starts,
// in both variables a browser may read, and to no later start.
TEST(InboxLaunch, TheDesktopsActivationTokenGoesToTheNextStartOnly)
{
    GlobalVar state;
    state.sServerName = "mail.ostrel.example";
    GioBrowserStarter browser;
    InboxLauncher launcher(state, browser, nullptr);

    browser.setActivationToken("kwin-42_TIME7");
    auto launch = launchWith([&] { launcher.OpenInbox(); });
    EXPECT_EQ(launch.activationToken, "kwin-42_TIME7");
    EXPECT_EQ(launch.startupId, "kwin-42_TIME7");

    launch = launchWith([&] { launcher.OpenInbox(); });
    EXPECT_EQ(launch.activationToken, "(none)");
    // Another id is allowed here; only the used token must be gone.
    EXPECT_FALSE(launch.startupId.startsWith("kwin-42")) << launch.startupId.constData();
}
