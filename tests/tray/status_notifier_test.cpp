#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/ItemReader.h"
#include "support/ProgramUnderTest.h"
#include "support/TrayHosts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

// The real program on StatusNotifierItem hosts (xfce4-panel, lxqt-panel), clicked as a person
// clicks: the panel draws the program's own menu where the person right-clicked, and a left
// click is the desktop's primary action, which brings the window up.

namespace
{

using Kind = StatusNotifierPanel::Kind;

QByteArray settingsFor(const DevServer& server)
{
    return "[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
           "\nUsername=jo@example.com\nPassword=pw\n";
}

void click(const QPoint& at, const char* button)
{
    Desktop::xdotool(
        {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", button});
}

// The one menu a right click on the item opened, as a window of the panel's; empty otherwise.
QString menuOpenedBy(const QPoint& item, const ProgramUnderTest& program)
{
    const QStringList before = visibleWindows();
    click(item, "3");
    const QStringList added = newVisibleWindows(before);
    EXPECT_EQ(added.size(), 1) << "one right click opens one menu";
    for (const QString& window : added)
        EXPECT_FALSE(Desktop::visibleWindowsOf(program.pid()).contains(window))
            << "the panel draws the menu, not the program";
    return added.size() == 1 ? added.first() : QString();
}

// The item's picture as a host reads it: the bytes of its largest pixmap.
QByteArray iconPixelsOf(const QString& item)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(item.section('/', 0, 0), "/" + item.section('/', 1),
                                       "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QByteArray();
    const QDBusArgument pixmaps =
        reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    QByteArray largest;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> pixels;
        pixmaps.endStructure();
        if (pixels.size() > largest.size())
            largest = pixels;
    }
    pixmaps.endArray();
    return largest;
}

class PersonOnAPanel : public ::testing::TestWithParam<Kind>
{
};

} // namespace

TEST_P(PersonOnAPanel, RightClickOpensTheProgramsMenuWhoseItemsWorkAndLeftClickShowsTheWindow)
{
    const Kind kind = GetParam();
    if (!StatusNotifierPanel::installed(kind))
        GTEST_SKIP() << StatusNotifierPanel::name(kind).toStdString() << " is not installed";
    StatusNotifierPanel panel(kind, StatusNotifierPanel::Edge::Top);
    ASSERT_TRUE(panel.ready()) << "the panel comes up as a StatusNotifierItem host";

    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program(settingsFor(server));
    program.start();
    const QString item = StatusNotifierWatcher::waitForItem();
    ASSERT_FALSE(item.isEmpty()) << "the icon registers as a StatusNotifierItem";
    EXPECT_NE(exportedMenuPath(item), "/NO_DBUSMENU") << "the item offers its menu to the host";
    QTest::qWait(500); // drawn on the panel

    click(panel.firstItem(), "1");
    EXPECT_TRUE(Desktop::waitFor([&] {
        return !program.windowNamed("Ostrel Mail Check").isEmpty();
    })) << "a left click brings the window up";

    const QString prefix = StatusNotifierPanel::name(kind);
    QString menu = menuOpenedBy(panel.firstItem(), program);
    ASSERT_FALSE(menu.isEmpty());
    Desktop::screenshot(prefix + "-menu");
    const QRect at = Desktop::windowGeometry(menu);
    click(at.center(), "1"); // "Options...", the middle one of three
    EXPECT_TRUE(Desktop::waitFor([&] { return !program.windowNamed("Options").isEmpty(); }))
        << "choosing Options... opens the Options dialog";
    Desktop::screenshot(prefix + "-options");

    menu = menuOpenedBy(panel.firstItem(), program);
    ASSERT_FALSE(menu.isEmpty());
    ProgramUnderTest::chooseLastOfThreeItems(menu); // "Exit"
    ASSERT_TRUE(program.waitForExit()) << "choosing Exit ends the program";
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_TRUE(Desktop::waitFor([] { return StatusNotifierWatcher::items().isEmpty(); }))
        << "the icon leaves the panel with the program";
}

INSTANTIATE_TEST_SUITE_P(Hosts, PersonOnAPanel, ::testing::Values(Kind::Xfce, Kind::Lxqt),
                         [](const auto& param) {
                             return param.param == Kind::Xfce ? "Xfce" : "Lxqt";
                         });

// Hosts that cannot draw an item's menu ask the item to open it (ContextMenu); one that drew
// it and asks as well must still show one menu. Played here with the calls such hosts make.
TEST(StatusNotifierItem, AHostThatAsksForTheMenuGetsTheProgramsOwnAndNeverTwo)
{
    if (!StatusNotifierPanel::installed(Kind::Xfce))
        GTEST_SKIP() << "xfce4-panel is not installed";
    StatusNotifierPanel panel(Kind::Xfce, StatusNotifierPanel::Edge::Top);
    ASSERT_TRUE(panel.ready());

    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program(settingsFor(server));
    program.start();
    const QString item = StatusNotifierWatcher::waitForItem();
    ASSERT_FALSE(item.isEmpty());
    const QString service = item.section('/', 0, 0);
    QDBusInterface icon(service, "/" + item.section('/', 1), "org.kde.StatusNotifierItem",
                        QDBusConnection::sessionBus());
    QDBusInterface menu(service, exportedMenuPath(item), "com.canonical.dbusmenu",
                        QDBusConnection::sessionBus());
    ASSERT_TRUE(icon.isValid());
    ASSERT_TRUE(menu.isValid());

    // Asked alone: the program opens its menu at the pointer.
    QStringList before = Desktop::visibleWindowsOf(program.pid());
    icon.call("ContextMenu", 640, 10);
    const QStringList opened = program.newWindowsSince(before);
    ASSERT_EQ(opened.size(), 1) << "ContextMenu opens the tray menu, and only it";
    Desktop::xdotool({"key", "Escape"});
    ASSERT_TRUE(
        Desktop::waitFor([&] { return Desktop::visibleWindowsOf(program.pid()) == before; }));

    // The host drew the menu, then asked for it: the program adds none.
    menu.call("AboutToShow", 0);
    icon.call("ContextMenu", 640, 10);
    QTest::qWait(1000);
    EXPECT_EQ(Desktop::visibleWindowsOf(program.pid()), before)
        << "a request right after the host drew the menu opens no second one";

    // Asked first, then drawn: the program's copy closes and the host's stays alone.
    QTest::qWait(1200);
    icon.call("ContextMenu", 640, 10);
    ASSERT_EQ(program.newWindowsSince(before).size(), 1);
    menu.call("AboutToShow", 0);
    EXPECT_TRUE(Desktop::waitFor([&] {
        return Desktop::visibleWindowsOf(program.pid()) == before;
    })) << "the program's menu makes way for the one the host draws";
}

// What KDE Plasma asks of an item, played over D-Bus with the calls Plasma makes (Plasma itself
// is not installed here): a left click is Activate; the menu is read with GetLayout and an
// item chosen with Event "clicked"; the tool tip is read from ToolTip; new mail shows as a new
// picture (NewIcon, IconPixmap), as Qt gives items no attention state of their own.
TEST(StatusNotifierItem, WhatKdePlasmaAsksOfTheItem)
{
    if (!StatusNotifierPanel::installed(Kind::Xfce))
        GTEST_SKIP() << "xfce4-panel is not installed";
    StatusNotifierPanel panel(Kind::Xfce, StatusNotifierPanel::Edge::Top);
    ASSERT_TRUE(panel.ready());

    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program(settingsFor(server) +
                             "Update%20Delay=0.05\nUpdate%20On=1\nShowPopup=0\nPlaySound=0\n");
    program.start();
    const QString item = StatusNotifierWatcher::waitForItem(20000);
    ASSERT_FALSE(item.isEmpty());
    const QString service = item.section('/', 0, 0);
    QDBusInterface icon(service, "/" + item.section('/', 1), "org.kde.StatusNotifierItem",
                        QDBusConnection::sessionBus());
    QDBusInterface menu(service, exportedMenuPath(item), "com.canonical.dbusmenu",
                        QDBusConnection::sessionBus());
    ASSERT_TRUE(icon.isValid());
    ASSERT_TRUE(menu.isValid());
    const QMap<QString, int> items = menuItems(menu);
    EXPECT_EQ(items.keys(), (QStringList{"Exit", "My Ostrel Inbox", "Options..."}));

    const auto choose = [&](const char* label) {
        menu.call("AboutToShow", 0);
        menu.call("Event", items.value(label), QStringLiteral("clicked"),
                  QVariant::fromValue(QDBusVariant(0)), uint(QDateTime::currentSecsSinceEpoch()));
    };
    const auto windowUp = [&](const char* title) {
        return Desktop::waitFor([&] { return !program.windowNamed(title).isEmpty(); });
    };
    const auto newMail = [&] {
        server.control(
            "/control/mail",
            {{"email", "jo@example.com"}, {"count", "2"}, {"date", DevServer::mailDate()}});
    };
    QByteArray noMailPicture;

    const struct {
        const char* what;
        std::function<void()> act;
        std::function<bool()> seen;
    } steps[] = {
        {"the tool tip tells there is no new mail", [] {},
         [&] {
             return Desktop::waitFor([&] { return toolTipOf(item) == "No new messages."; });
         }},
        {"a left click (Activate) brings the window up", [&] { icon.call("Activate", 5, 5); },
         [&] {
             return windowUp("Ostrel Mail Check");
         }},
        {"choosing Options... in the exported menu opens the dialog", [&] { choose("Options..."); },
         [&] {
             return windowUp("Options");
         }},
        {"new mail puts the new-mail picture on the item",
         [&] {
             noMailPicture = iconPixelsOf(item);
             newMail();
         },
         [&] {
             return Desktop::waitFor([&] { return iconPixelsOf(item) != noMailPicture; }, 15000);
         }},
        {"and the tool tip holds the notice", [] {},
         [&] {
             return Desktop::waitFor([&] { return toolTipOf(item) == "You have 2 new messages."; });
         }},
        {"choosing Exit ends the program", [&] { choose("Exit"); },
         [&] {
             return program.waitForExit();
         }},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_TRUE(step.seen()) << step.what;
    }
    EXPECT_EQ(program.process().exitCode(), 0);
}

// A panel that restarts (the person's session reloading it) gets the item again as soon as it is
// back, told by the bus, and the program counts a host there throughout: no notice of a missing
// notification area.
TEST(StatusNotifierItem, APanelThatRestartsGetsTheItemAgainAndNoNoticeOfAMissingTrayComes)
{
    if (!StatusNotifierPanel::installed(Kind::Xfce))
        GTEST_SKIP() << "xfce4-panel is not installed";
    std::optional<StatusNotifierPanel> panel;
    panel.emplace(Kind::Xfce, StatusNotifierPanel::Edge::Top);
    ASSERT_TRUE(panel->ready());

    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program(settingsFor(server));
    program.keepErrorOutput();
    QElapsedTimer sinceStart;
    sinceStart.start();
    program.start();
    ASSERT_FALSE(StatusNotifierWatcher::waitForItem().isEmpty());

    panel.reset(); // gone, and the watcher with it
    ASSERT_TRUE(StatusNotifierWatcher::items().isEmpty());
    panel.emplace(Kind::Xfce, StatusNotifierPanel::Edge::Top);
    ASSERT_TRUE(panel->ready());
    EXPECT_FALSE(StatusNotifierWatcher::waitForItem().isEmpty()) << "the item is back";

    // Past the program's 10 s wait for a tray host.
    QTest::qWait(int(std::max<qint64>(0, 12000 - sinceStart.elapsed())));
    EXPECT_FALSE(program.errorOutput().contains("No notification area"))
        << program.errorOutput().toStdString();
    EXPECT_EQ(program.process().state(), QProcess::Running);
}
