/*
 * Runs the notifier as a child process with settings of its own, and watches and drives it from
 * outside, through its visible windows and simulated mouse input. The constructor writes the
 * settings and prepares the environment, which start() then hands to the process. The window
 * lookups go by the child's process id, so they need a started process. Windows are passed around
 * as id strings, an empty one meaning that none was found.
 */
#include "support/ProgramUnderTest.h"

#include "support/Desktop.h"
#include "support/DevServer.h"

#include <QProcessEnvironment>
#include <QTest>

ProgramUnderTest::ProgramUnderTest(const QByteArray& settingsIni)
{
    m_config.writeSettings(settingsIni);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", m_config.dir());
    // A platform plugin chosen for the test binary, such as offscreen, would be inherited and
    // leave the child without windows on the desktop.
    environment.remove("QT_QPA_PLATFORM");
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
}

ProgramUnderTest::~ProgramUnderTest()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void ProgramUnderTest::start()
{
    m_process.start(qEnvironmentVariable("OSTREL_NOTIFIER"), {});
    // The process id is 0 until the process has started, and the window lookups depend on it.
    m_process.waitForStarted(5000);
}

void ProgramUnderTest::keepErrorOutput()
{
    m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
}

QString ProgramUnderTest::errorOutput()
{
    // Reading drains the process's buffer, so the bytes are gathered here and repeated calls
    // return the whole text so far. Decoding the full array keeps a UTF-8 character split between
    // two reads intact.
    m_errors += m_process.readAllStandardError();
    return QString::fromUtf8(m_errors);
}

QString ProgramUnderTest::trayIconWindow() const
{
    for (const QString& window : Desktop::visibleWindowsOf(m_process.processId())) {
        const QRect geometry = Desktop::windowGeometry(window);
        // Size and place both have to match: a 24x24 window with its top at 740 is taken, the same
        // window at 100 is not.
        if (geometry.width() <= 32 && geometry.height() <= 32 && geometry.top() >= 700)
            return window;
    }
    return QString();
}

QString ProgramUnderTest::windowNamed(const QString& title) const
{
    for (const QString& window : Desktop::visibleWindowsOf(m_process.processId())) {
        // The tray icon's own small window carries the application's name too.
        if (Desktop::windowName(window) == title && Desktop::windowGeometry(window).width() > 32)
            return window;
    }
    return QString();
}

bool ProgramUnderTest::waitForExit(int timeoutMs)
{
    return Desktop::waitFor([this] { return m_process.state() == QProcess::NotRunning; },
                            timeoutMs);
}

QStringList ProgramUnderTest::newWindowsSince(const QStringList& before) const
{
    QStringList added;
    const auto collect = [&] {
        // The wait runs this repeatedly, so the list starts afresh or a window would be added
        // twice.
        added.clear();
        for (const QString& window : Desktop::visibleWindowsOf(m_process.processId()))
            if (!before.contains(window))
                added << window;
        return !added.isEmpty();
    };
    if (Desktop::waitFor(collect)) {
        QTest::qWait(300); // a second menu would open right after the first
        // Replaces the first result: a second menu is now included, and a window that has closed
        // meanwhile is left out.
        collect();
    }
    return added;
}

void ProgramUnderTest::chooseLastOfThreeItems(const QString& menuWindow)
{
    const QRect menu = Desktop::windowGeometry(menuWindow);
    // A sixth of the height up from the bottom is the middle of the last third. A menu 90 high
    // with its top at 100 has its bottom at 189, and 189 - 15 = 174 lies in the third item.
    Desktop::xdotool({"mousemove", QString::number(menu.center().x()),
                      QString::number(menu.bottom() - menu.height() / 6), "click", "1"});
}

void ProgramUnderTest::chooseItemOfThree(const QString& menuWindow, int item)
{
    const QRect menu = Desktop::windowGeometry(menuWindow);
    // The items are taken to be equally high, with centres at 1/6, 3/6 and 5/6 of the height: 15,
    // 45 and 75 in a menu 90 high.
    Desktop::xdotool({"mousemove", QString::number(menu.center().x()),
                      QString::number(menu.top() + menu.height() * (2 * item + 1) / 6), "click",
                      "1"});
}

bool ProgramUnderTest::chooseFromTrayMenu(const QString& icon, int item) const
{
    // Taken before the click, or the menu would count as a window that was already there.
    const QStringList before = Desktop::visibleWindowsOf(pid());
    Desktop::xdotool({"mousemove", "--window", icon, "11", "11", "click", "3"});
    const QStringList menus = newWindowsSince(before);
    // Two menus from one click fail just as none does.
    if (menus.size() != 1)
        return false;
    chooseItemOfThree(menus.first(), item);
    // The menu closes with the choice.
    return Desktop::waitFor([&] { return !Desktop::visibleWindowsOf(pid()).contains(menus[0]); });
}

QString ProgramUnderTest::doubleClickIcon(const QString& icon) const
{
    Desktop::xdotool({"mousemove", "--window", icon, "11", "11", "click", "--repeat", "2",
                      "--delay", "80", "1"});
    QString window;
    // The lookup's result is stored by the condition itself, so after a timeout the window is
    // still empty.
    Desktop::waitFor([&] { return !(window = windowNamed("Ostrel Mail Check")).isEmpty(); });
    return window;
}

bool ProgramUnderTest::popupDuringChecks(DevServer& server, int checks) const
{
    const int requests = int(server.requests().size());
    bool popup = false;
    Desktop::waitFor(
        [&] {
            // Sampled on every poll and accumulated, so a popup that has closed again still
            // counts.
            popup |= !windowNamed(QStringLiteral("Form1")).isEmpty();
            // Ends one request past the number asked for: with 4 before and 2 checks it waits for
            // the seventh, so the time after the sixth is watched too.
            return server.requests().size() > requests + checks;
        },
        (checks + 2) * 3000);
    return popup;
}
