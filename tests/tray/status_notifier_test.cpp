#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/ProgramUnderTest.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

// The real program on a StatusNotifierItem host (xfce4-panel): the host's Activate and
// ContextMenu calls do what a double click and a right click do on an XEmbed tray.

namespace
{

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

QVariant watcherProperty(const char* name)
{
    QDBusInterface watcher(kWatcher, "/StatusNotifierWatcher", kWatcher,
                           QDBusConnection::sessionBus());
    return watcher.isValid() ? watcher.property(name) : QVariant();
}

class StatusNotifierHost
{
public:
    StatusNotifierHost()
    {
        const QString dir =
            qEnvironmentVariable("XDG_CONFIG_HOME") + "/xfce4/xfconf/xfce-perchannel-xml";
        QDir().mkpath(dir);
        QFile::remove(dir + "/xfce4-panel.xml");
        QFile::copy("/etc/xdg/xfce4/panel/default.xml", dir + "/xfce4-panel.xml");
        m_panel.setStandardErrorFile(QProcess::nullDevice());
        m_panel.setStandardOutputFile(QProcess::nullDevice());
        m_panel.start("xfce4-panel", {"--disable-wm-check"});
    }
    ~StatusNotifierHost()
    {
        m_panel.terminate();
        if (!m_panel.waitForFinished(3000))
            m_panel.kill();
        m_panel.waitForFinished(3000);
    }
    bool ready()
    {
        return Desktop::waitFor(
            [] { return watcherProperty("IsStatusNotifierHostRegistered").toBool(); }, 15000);
    }

private:
    QProcess m_panel;
};

} // namespace

TEST(StatusNotifierItem, ActivateOpensTheWindowAndContextMenuOpensTheTrayMenu)
{
    if (QStandardPaths::findExecutable("xfce4-panel").isEmpty())
        GTEST_SKIP() << "xfce4-panel is not installed";
    StatusNotifierHost host;
    ASSERT_TRUE(host.ready()) << "xfce4-panel registers a StatusNotifierItem host";

    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@example.com\nPassword=pw\n");
    program.start();

    QString item;
    ASSERT_TRUE(Desktop::waitFor([&] {
        const QStringList items = watcherProperty("RegisteredStatusNotifierItems").toStringList();
        item = items.isEmpty() ? QString() : items.last();
        return !item.isEmpty();
    })) << "the icon registers as a StatusNotifierItem";
    const QString service = item.section('/', 0, 0);
    const QString path = "/" + item.section('/', 1);
    QDBusInterface icon(service, path, "org.kde.StatusNotifierItem", QDBusConnection::sessionBus());
    ASSERT_TRUE(icon.isValid());
    Desktop::screenshot("status-notifier-panel");

    icon.call("Activate", 640, 10);
    EXPECT_TRUE(Desktop::waitFor([&] {
        return !program.windowNamed("Ostrel Mail Check").isEmpty();
    })) << "Activate is the primary action: the window comes up";

    const QStringList before = Desktop::visibleWindowsOf(program.pid());
    icon.call("ContextMenu", 640, 10);
    const QStringList menus = program.newWindowsSince(before);
    ASSERT_EQ(menus.size(), 1) << "ContextMenu opens the tray menu, and only it";
    Desktop::screenshot("status-notifier-menu");

    ProgramUnderTest::chooseLastOfThreeItems(menus.first()); // "Exit"
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_TRUE(Desktop::waitFor([] {
        return watcherProperty("RegisteredStatusNotifierItems").toStringList().isEmpty();
    })) << "the icon leaves the panel with the program";
}
