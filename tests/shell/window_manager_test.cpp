#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/ProgramUnderTest.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

// The main window under a real window manager (xfwm4): a fixed size and no maximise button,
// whatever the window manager or the person tries.

namespace
{

QString xprop(const QStringList& arguments)
{
    QProcess process;
    process.start("xprop", arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class WindowManager
{
public:
    WindowManager()
    {
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.setStandardErrorFile(QProcess::nullDevice());
        m_wm.start("xfwm4", {"--replace", "--compositor=off", "--sm-client-disable"});
    }
    ~WindowManager()
    {
        m_wm.terminate();
        if (!m_wm.waitForFinished(3000))
            m_wm.kill();
        m_wm.waitForFinished(3000);
    }
    bool ready()
    {
        // A window manager that runs names its check window on the root window.
        return Desktop::waitFor([] {
            return xprop({"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
        });
    }

private:
    QProcess m_wm;
};

} // namespace

TEST(WindowManager, TheMainWindowKeepsItsSizeAndHasNoMaximiseButton)
{
    if (QStandardPaths::findExecutable("xfwm4").isEmpty())
        GTEST_SKIP() << "xfwm4 is not installed";
    WindowManager wm;
    ASSERT_TRUE(wm.ready()) << "xfwm4 manages the test display";

    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@example.com\nPassword=pw\n");
    program.start();
    QString icon;
    ASSERT_TRUE(Desktop::waitFor([&] { return !(icon = program.trayIconWindow()).isEmpty(); }));
    const QString window = program.doubleClickIcon(icon);
    ASSERT_FALSE(window.isEmpty()) << "a double click brings the window up";
    // Framed and placed by the window manager: it has said what the window allows.
    ASSERT_TRUE(Desktop::waitFor([&] {
        return xprop({"-id", window, "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS"})
                   .count(" = ") == 2;
    }));
    const QRect before = Desktop::windowGeometry(window);

    const QString allowed = xprop({"-id", window, "_NET_WM_ALLOWED_ACTIONS"});
    EXPECT_TRUE(allowed.contains("_NET_WM_ACTION_CLOSE")) << allowed.toStdString();
    EXPECT_TRUE(allowed.contains("_NET_WM_ACTION_MOVE")) << allowed.toStdString();
    EXPECT_FALSE(allowed.contains("_NET_WM_ACTION_MAXIMIZE")) << allowed.toStdString();
    EXPECT_FALSE(allowed.contains("_NET_WM_ACTION_RESIZE")) << allowed.toStdString();
    EXPECT_FALSE(allowed.contains("_NET_WM_ACTION_MINIMIZE")) << allowed.toStdString();

    // The smallest and the largest size the window asks for are both its own size.
    const QString hints = xprop({"-id", window, "WM_NORMAL_HINTS"});
    const QString size = QStringLiteral("%1 by %2").arg(before.width()).arg(before.height());
    EXPECT_TRUE(hints.contains("program specified minimum size: " + size)) << hints.toStdString();
    EXPECT_TRUE(hints.contains("program specified maximum size: " + size)) << hints.toStdString();

    Desktop::xdotool({"windowsize", window, "700", "500"});
    // A move asked after it: once the window has moved, the window manager has dealt with the
    // resize too.
    const QPoint elsewhere = before.topLeft() + QPoint(40, 30);
    Desktop::xdotool(
        {"windowmove", window, QString::number(elsewhere.x()), QString::number(elsewhere.y())});
    ASSERT_TRUE(Desktop::waitFor(
        [&] { return Desktop::windowGeometry(window).topLeft() != before.topLeft(); }));
    EXPECT_EQ(Desktop::windowGeometry(window).size(), before.size())
        << "a request to resize it changes nothing";
    Desktop::screenshot("main-window-under-xfwm4");
}
