/*
 * Runs real tray programs as child processes for the tests and finds out what became of them by
 * polling the session bus, xdotool and /proc. A panel's settings are written before its process
 * starts, ready() then stores the window geometry that firstItem() computes from, and the
 * destructor clears the bus for the next host. The XEmbed tray outlives a single test, so its
 * process id passes from test to test through a file. The remaining helpers publish a work area
 * and list windows, also through command-line tools.
 */
#include "support/TrayHosts.h"

#include "support/Desktop.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

namespace
{

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// Builds a new interface at each call, so a poll notices a watcher that came or went since the
// last one. Without a watcher the invalid QVariant turns into an empty list or false in the
// callers.
QVariant watcherProperty(const char* name)
{
    QDBusInterface watcher(kWatcher, "/StatusNotifierWatcher", kWatcher,
                           QDBusConnection::sessionBus());
    return watcher.isValid() ? watcher.property(name) : QVariant();
}

// Blocks until xfconf-query has exited, so the settings land in the order of the calls and before
// the panel starts.
void xfconf(const QStringList& arguments)
{
    QProcess::execute("xfconf-query", QStringList{"-c", "xfce4-panel"} + arguments);
}

} // namespace

StatusNotifierPanel::StatusNotifierPanel(Kind kind, Edge edge) : m_kind(kind)
{
    // Otherwise QProcess would collect the panel's output in memory for as long as it runs.
    m_panel.setStandardErrorFile(QProcess::nullDevice());
    m_panel.setStandardOutputFile(QProcess::nullDevice());
    if (kind == Kind::Xfce) {
        configureXfce(edge);
        // No window manager runs to tell it it may go ahead.
        m_panel.start("xfce4-panel", {"--disable-wm-check"});
    } else {
        configureLxqt(edge);
        m_panel.start("lxqt-panel", {});
    }
}

// Ends the panel, waits for its host registration to go, then brings trayer back if need be. Where
// there is no pid file RigTray::pid() is 0, and no trayer is started.
StatusNotifierPanel::~StatusNotifierPanel()
{
    m_panel.terminate();
    if (!m_panel.waitForFinished(3000))
        m_panel.kill();
    // Collects the process after kill(); if it had already finished, this returns at once.
    m_panel.waitForFinished(3000);
    // The next host registers afresh only once this one has left the bus.
    Desktop::waitFor([] { return !StatusNotifierWatcher::hostRegistered(); }, 3000);
    // xfce4-panel's notification area took the XEmbed tray over from the test desktop's
    // trayer, and left none behind.
    if (m_kind == Kind::Xfce && RigTray::pid() > 0)
        RigTray::start();
}

bool StatusNotifierPanel::installed(Kind kind)
{
    return !QStandardPaths::findExecutable(kind == Kind::Xfce ? "xfce4-panel" : "lxqt-panel")
                .isEmpty();
}

QString StatusNotifierPanel::name(Kind kind)
{
    return kind == Kind::Xfce ? QStringLiteral("xfce4-panel") : QStringLiteral("lxqt-panel");
}

void StatusNotifierPanel::configureXfce(Edge edge)
{
    // The panel reads its settings through xfconfd, which the bus starts and which keeps them
    // between panels; so they are set there rather than in its file.
    xfconf({"-p", "/", "-r", "-R"});
    // The reset above removed every property, so from here on each needs -n to be created again.
    xfconf({"-p", "/configver", "-n", "-t", "int", "-s", "2"});
    // -a makes an array even of a single value. The id 1 listed here is the 1 in the panel-1 paths
    // below.
    xfconf({"-p", "/panels", "-n", "-a", "-t", "int", "-s", "1"});
    // Snap positions: 6 is the top-left corner, 8 the bottom-left; 100 % long.
    xfconf({"-p", "/panels/panel-1/position", "-n", "-t", "string", "-s",
            edge == Edge::Top ? "p=6;x=0;y=0" : "p=8;x=0;y=0"});
    xfconf({"-p", "/panels/panel-1/length", "-n", "-t", "uint", "-s", "100"});
    xfconf({"-p", "/panels/panel-1/position-locked", "-n", "-t", "bool", "-s", "true"});
    xfconf({"-p", "/panels/panel-1/size", "-n", "-t", "uint", "-s", "26"});
    // The same for plugins: id 1 leads the panel to /plugins/plugin-1, which names the plugin to
    // load.
    xfconf({"-p", "/panels/panel-1/plugin-ids", "-n", "-a", "-t", "int", "-s", "1"});
    xfconf({"-p", "/plugins/plugin-1", "-n", "-t", "string", "-s", "systray"});
    xfconf({"-p", "/plugins/plugin-1/square-icons", "-n", "-t", "bool", "-s", "true"});
}

// Replaces the whole file, so nothing of an earlier panel's settings stays. The file is closed on
// return, before the constructor starts the panel.
void StatusNotifierPanel::configureLxqt(Edge edge)
{
    const QString dir = qEnvironmentVariable("XDG_CONFIG_HOME") + "/lxqt";
    QDir().mkpath(dir);
    QFile file(dir + "/panel.conf");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write("panels=panel1\n\n[panel1]\nplugins=statusnotifier\nposition=");
    file.write(edge == Edge::Top ? "Top" : "Bottom");
    file.write("\ndesktop=0\npanelSize=26\niconSize=22\nalignment=-1\nwidth=100\n"
               "width-percent=true\n\n[statusnotifier]\nalignment=Left\ntype=statusnotifier\n");
}

// Needs three things at once: the process running, a host registered on the bus, and a visible
// window of the panel's class. After 15 s without them it returns false and m_geometry stays as it
// was.
bool StatusNotifierPanel::ready()
{
    const QString windowClass = name(m_kind);
    const bool up = Desktop::waitFor(
        [&] {
            if (m_panel.state() != QProcess::Running || !StatusNotifierWatcher::hostRegistered())
                return false;
            for (const QString& window :
                 Desktop::xdotool({"search", "--onlyvisible", "--class", windowClass})) {
                const QRect geometry = Desktop::windowGeometry(window);
                // Only a window wider than 200 px is taken for the panel; smaller ones of the same
                // class are passed over.
                if (geometry.width() > 200) {
                    m_geometry = geometry;
                    return true;
                }
            }
            return false;
        },
        15000);
    return up;
}

// Takes the first item's square to be as wide as the panel is high: a panel 26 px high at (0, 0)
// gives (13, 13). Call it after ready() has returned true, since until then the geometry is null.
QPoint StatusNotifierPanel::firstItem() const
{
    const int side = m_geometry.height();
    return m_geometry.topLeft() + QPoint(side / 2, side / 2);
}

namespace RigTray
{

namespace
{
QString pidFile()
{
    const QString dir = qEnvironmentVariable("OSTREL_DESKTOP_DIR");
    return dir.isEmpty() ? QString() : dir + "/trayer.pid";
}
} // namespace

// Also 0 when the file is absent or holds no number.
qint64 pid()
{
    QFile file(pidFile());
    if (pidFile().isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

void stop()
{
    // The check for a positive id matters: kill() with 0 would signal the test's own process
    // group. The tray was started detached and cannot be waited for as a child, so its /proc entry
    // is watched instead.
    if (const qint64 running = pid(); running > 0) {
        ::kill(static_cast<pid_t>(running), SIGTERM);
        Desktop::waitFor(
            [running] { return !QFile::exists(QStringLiteral("/proc/%1").arg(running)); }, 3000);
    }
}

bool start()
{
    // Only one program can own a screen's XEmbed tray at a time, so the old one has to go first.
    stop();
    // Detached, so that it outlives this test, and kept off the test's output, which the test
    // runner waits on.
    QProcess trayer;
    trayer.setProgram("trayer");
    trayer.setArguments({"--edge", "bottom", "--align", "right", "--widthtype", "request",
                         "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "true",
                         "--transparent", "false", "--tint", "0x808080"});
    trayer.setStandardOutputFile(QProcess::nullDevice());
    trayer.setStandardErrorFile(QProcess::nullDevice());
    qint64 started = 0;
    if (!trayer.startDetached(&started))
        return false;
    // With no desktop directory the name is empty and the open fails, so trayer runs but its id is
    // not recorded.
    QFile file(pidFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(started));
    return Desktop::waitFor([started] {
        return !Desktop::xdotool(
                    {"search", "--pid", QString::number(started), "--classname", "trayer"})
                    .isEmpty();
    });
}

} // namespace RigTray

namespace StatusNotifierWatcher
{

QStringList items()
{
    return watcherProperty("RegisteredStatusNotifierItems").toStringList();
}

bool hostRegistered()
{
    return watcherProperty("IsStatusNotifierHostRegistered").toBool();
}

// Takes the last entry when several items are registered. Each poll overwrites the result, so a
// timeout leaves it empty.
QString waitForItem(int timeoutMs)
{
    QString item;
    Desktop::waitFor(
        [&] {
            const QStringList all = items();
            item = all.isEmpty() ? QString() : all.last();
            return !item.isEmpty();
        },
        timeoutMs);
    return item;
}

} // namespace StatusNotifierWatcher

WorkArea::WorkArea(const QRect& area)
{
    set(area);
}

// Puts back a fixed area, not the one found at construction, so of two nested objects the inner
// one's end also undoes the outer one's area. The height is 800 - 24 = 776.
WorkArea::~WorkArea()
{
    set(QRect(0, 0, 1280, 776));
}

void WorkArea::set(const QRect& area)
{
    QProcess::execute("xprop", {"-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                                QStringLiteral("%1,%2,%3,%4")
                                    .arg(area.x())
                                    .arg(area.y())
                                    .arg(area.width())
                                    .arg(area.height())});
}

QStringList visibleWindows()
{
    QStringList windows;
    for (const QString& window : Desktop::xdotool({"search", "--onlyvisible", "--name", ""})) {
        // Leaves out the tiny or off-screen helper windows toolkits map.
        const QRect geometry = Desktop::windowGeometry(window);
        // right() is x + width - 1, so a window 100 px wide at x = -100 ends at -1 and is left
        // out.
        if (geometry.width() > 16 && geometry.height() > 16 && geometry.right() >= 0 &&
            geometry.bottom() >= 0)
            windows << window;
    }
    return windows;
}

QStringList newVisibleWindows(const QStringList& before)
{
    QStringList added;
    // Starts from an empty list at each poll, so no window is listed twice and one that has closed
    // again drops out.
    const auto collect = [&] {
        added.clear();
        for (const QString& window : visibleWindows())
            if (!before.contains(window))
                added << window;
        return !added.isEmpty();
    };
    if (Desktop::waitFor(collect, 5000)) {
        QTest::qWait(500); // a second menu would open right after the first
        collect();
    }
    return added;
}
