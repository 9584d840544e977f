#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/NotificationWatch.h"
#include "support/ProgramUnderTest.h"
#include "support/TrayHosts.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// The real program on GNOME Shell 43 with the AppIndicator extension, as Debian 12 ships them,
// driven as a person does: the icon on the top bar, a left click that opens its menu (the
// extension's way), a double click that brings the window up, new mail on the icon and in one
// GNOME notification; then stock GNOME, the extension turned off. tests/support/with-gnome-shell
// brings the shell up once for the whole file; the cases run in order on one program, with the
// settings a new user has.

namespace
{

// The top bar's height on a 96 DPI screen, and the part of it that holds the status icons
// (the clock in the middle changes by itself).
constexpr int kTopBar = 32;
constexpr int kStatusAreaLeft = 800;

QImage screenshot(const QString& name)
{
    return QImage(Desktop::screenshot(name)).convertToFormat(QImage::Format_RGB32);
}

// Where two screenshots differ inside `area`; empty when they do not.
QRect changed(const QImage& before, const QImage& after, const QRect& area)
{
    QRect found;
    const QRect inside = area.intersected(before.rect()).intersected(after.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

void click(const QPoint& at, const QStringList& how = {"1"})
{
    Desktop::xdotool(
        QStringList{"mousemove", QString::number(at.x()), QString::number(at.y()), "click"} + how);
}

// The account's settings as a new user leaves them (checks every 3 seconds).
QByteArray newUsersSettings(const DevServer& server)
{
    return "[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
           "\nUsername=jo@example.com\nPassword=pw\nUpdate%20Delay=0.05\nUpdate%20On=1\n";
}

// Where GNOME shows a notification's banner: the middle of the screen's top.
const QRect kBanner(340, 0, 600, 160);

class GnomeShell : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("OSTREL_GNOME_SHELL"))
            return;
        server = std::make_unique<DevServer>();
        server->control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
        bareTopBar = screenshot("gnome-before");
        calls = std::make_unique<NotificationCalls>();
        calls->ready();
        program = std::make_unique<ProgramUnderTest>(newUsersSettings(*server));
        program->start();
    }

    static void TearDownTestSuite()
    {
        program.reset();
        calls.reset();
        server.reset();
    }

    void SetUp() override
    {
        if (!program)
            GTEST_SKIP() << "no GNOME Shell with the AppIndicator extension here";
        if (program->process().state() != QProcess::Running)
            GTEST_SKIP() << "the program ended in an earlier case";
        if (!iconFound &&
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) !=
                "TheIconShowsOnTheTopBar")
            GTEST_SKIP() << "the icon was never found on the top bar";
    }

    // The menu the extension opened below the icon, from what changed on the screen.
    static QRect openMenu(const QString& name)
    {
        const QImage before = screenshot(name + "-closed");
        QRect menu;
        // A click that only took away the grab a window of the program had is clicked again,
        // as a person would.
        for (int attempt = 0; attempt < 2 && menu.height() <= 40; ++attempt) {
            click(icon.center());
            Desktop::waitFor(
                [&] {
                    QTest::qWait(300);
                    // Beside the icon only: a notification banner may come or go in the middle.
                    menu = changed(before, screenshot(name),
                                   QRect(icon.center().x() - 300, kTopBar, 600, 400));
                    return menu.height() > 40;
                },
                3000);
        }
        return menu;
    }

    static void closeWindow(const QString& title)
    {
        const QString window = program->windowNamed(title);
        Desktop::xdotool({"windowactivate", "--sync", window});
        Desktop::xdotool({"key", "--window", window, "Escape"});
        Desktop::waitFor([&] { return program->windowNamed(title).isEmpty(); }, 5000);
    }

    static inline std::unique_ptr<DevServer> server;
    static inline std::unique_ptr<ProgramUnderTest> program;
    static inline std::unique_ptr<NotificationCalls> calls;
    static inline QImage bareTopBar;
    static inline QRect icon;
    static inline bool iconFound = false;
};

} // namespace

TEST_F(GnomeShell, TheIconShowsOnTheTopBar)
{
    const QString item = StatusNotifierWatcher::waitForItem(30000);
    ASSERT_FALSE(item.isEmpty()) << "the icon registers with the extension's watcher";
    ASSERT_TRUE(Desktop::waitFor(
        [&] {
            icon = changed(bareTopBar, screenshot("gnome-icon"),
                           QRect(kStatusAreaLeft, 0, 1280 - kStatusAreaLeft, kTopBar));
            return icon.width() >= 12 && icon.height() >= 8;
        },
        15000))
        << "the envelope appears among the top bar's status icons";
    iconFound = true;
    EXPECT_LE(icon.width(), 40);
    EXPECT_LE(icon.height(), kTopBar);
}

TEST_F(GnomeShell, ALeftClickOpensTheMenuWhoseItemsWork)
{
    const QRect menu = openMenu("gnome-menu");
    ASSERT_GT(menu.height(), 40) << "a left click opens the item's menu below the icon";
    EXPECT_LE(menu.top(), kTopBar + 16);
    EXPECT_TRUE(program->windowNamed("Ostrel Mail Check").isEmpty())
        << "the click opens only the menu";

    // "Options...", the middle one of "My Ostrel Inbox", "Options..." and "Exit".
    click(menu.center());
    EXPECT_TRUE(Desktop::waitFor([&] { return !program->windowNamed("Options").isEmpty(); }))
        << "choosing Options... opens the Options dialog";
    QTest::qWait(700); // composited onto the screen
    Desktop::screenshot("gnome-options");
    closeWindow("Options");
}

TEST_F(GnomeShell, ADoubleClickBringsTheWindowUp)
{
    click(icon.center(), {"--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(Desktop::waitFor([&] {
        return !program->windowNamed("Ostrel Mail Check").isEmpty();
    })) << "the extension's Activate brings up the Ostrel Mail Check window";
    QTest::qWait(700);
    Desktop::screenshot("gnome-window");
    // The menu the first click opened closed with the second, but the top bar does not answer
    // a click on the icon again until Escape (seen on GNOME Shell 43 with the extension 46);
    // the window stays up, away from the top bar.
    Desktop::xdotool({"key", "Escape"});
    QTest::qWait(300);
}

// GNOME shows no tool tip: with a new user's settings, new mail comes as one GNOME
// notification holding the notice, besides the icon, and no popup covers it.
TEST_F(GnomeShell, NewMailChangesTheIconAndComesAsOneNotificationWithoutThePopup)
{
    const QImage before = screenshot("gnome-no-mail");
    server->control("/control/mail",
                    {{"email", "jo@example.com"}, {"count", "2"}, {"date", DevServer::mailDate()}});
    QRect differs;
    EXPECT_TRUE(Desktop::waitFor(
        [&] {
            QTest::qWait(500);
            differs = changed(before, screenshot("gnome-new-mail"), icon);
            return differs.width() > 3;
        },
        20000))
        << "the next check puts the new-mail picture on the top bar";
    ASSERT_TRUE(Desktop::waitFor([&] { return calls->count("Notify") >= 1; }, 10000));
    EXPECT_TRUE(Desktop::waitFor(
        [&] { return !changed(before, screenshot("gnome-new-mail-banner"), kBanner).isEmpty(); },
        10000))
        << "GNOME shows the banner";
    // Two checks later: still one notification, and no popup came in its place meanwhile.
    EXPECT_FALSE(program->popupDuringChecks(*server, 2)) << "no popup";
    EXPECT_EQ(calls->count("Notify"), 1) << calls->text().toStdString();
    EXPECT_TRUE(calls->text().contains("You have 2 new messages."));
}

TEST_F(GnomeShell, ExitFromTheMenuEndsTheProgramAndTheIconGoes)
{
    const QRect menu = openMenu("gnome-menu-exit");
    ASSERT_GT(menu.height(), 40);
    click(QPoint(menu.center().x(), menu.bottom() - menu.height() / 6));
    ASSERT_TRUE(program->waitForExit()) << "choosing Exit ends the program";
    EXPECT_EQ(program->process().exitCode(), 0);
    EXPECT_TRUE(Desktop::waitFor([] { return StatusNotifierWatcher::items().isEmpty(); }))
        << "the icon leaves the top bar with the program";
    QTest::qWait(500);
    EXPECT_TRUE(changed(bareTopBar, screenshot("gnome-after-exit"),
                        QRect(kStatusAreaLeft, 0, 1280 - kStatusAreaLeft, kTopBar))
                    .isEmpty());
}

// Stock GNOME: the extension turned off, so no notification area. A new user's program says
// so in a short GNOME notification, and tells of new mail by notifications alone, no popup.
TEST(StockGnomeShell, TheNoTrayNoticeAndNewMailComeAsGnomeNotificationsWithoutThePopup)
{
    if (qEnvironmentVariableIsEmpty("OSTREL_GNOME_SHELL"))
        GTEST_SKIP() << "no GNOME Shell here";
    ASSERT_EQ(
        QProcess::execute("gsettings", {"set", "org.gnome.shell", "enabled-extensions", "[]"}), 0);
    ASSERT_TRUE(Desktop::waitFor(
        [] {
            return QProcess::execute("dbus-send",
                                     {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                      "/", "org.freedesktop.DBus.GetNameOwner",
                                      "string:org.kde.StatusNotifierWatcher"}) != 0;
        },
        10000))
        << "the extension's watcher goes with it";
    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    NotificationCalls calls;
    ASSERT_TRUE(calls.ready());
    ProgramUnderTest program(newUsersSettings(server));
    program.start();

    ASSERT_TRUE(Desktop::waitFor([&] { return calls.count("Notify") == 1; }, 30000))
        << "told of the missing tray once, 10 s after the start";
    EXPECT_TRUE(calls.text().contains("gnome-shell-extension-prefs"));
    QTest::qWait(1000); // composited onto the screen
    Desktop::screenshot("gnome-stock-no-tray");

    server.control(
        "/control/mail",
        {{"email", "jo@example.com"}, {"count", "3"}, {"date", DevServer::mailDate(60)}});
    ASSERT_TRUE(Desktop::waitFor([&] { return calls.count("Notify") == 2; }, 15000));
    EXPECT_TRUE(calls.text().contains("You have 3 new messages."));
    EXPECT_FALSE(program.popupDuringChecks(server, 2)) << "no popup";
    EXPECT_EQ(calls.count("Notify"), 2) << "one notification for the mail";
    Desktop::screenshot("gnome-stock-new-mail");
}
