#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/ProgramUnderTest.h"
#include "support/TrayHosts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>

// While a check waits for a slow server, the tray host's read of the item's tool tip (a call
// that only the window thread answers) is answered at once. Prints the latencies; asserts only
// that reads were answered while the check was still in flight. OSTREL_SLOW_MS sets the
// server's pace in milliseconds per byte (1000 makes a check that runs into its 30 s limit).

namespace
{

// The tool tip's title as the host reads it (a struct of icon name, pixmaps, title, text).
QString readToolTip(const QString& service, const QString& path)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 60000);
    return reply.type() == QDBusMessage::ReplyMessage ? QStringLiteral("answered") : QString();
}

} // namespace

TEST(BusyCheck, TheTrayHostIsAnsweredWhileTheServerIsSlow)
{
    if (!StatusNotifierPanel::installed(StatusNotifierPanel::Kind::Xfce))
        GTEST_SKIP() << "xfce4-panel is not installed";
    StatusNotifierPanel panel(StatusNotifierPanel::Kind::Xfce, StatusNotifierPanel::Edge::Top);
    ASSERT_TRUE(panel.ready());

    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@example.com\nPassword=pw\nUpdate%20On=1\n"
                             "Update%20Delay=.05\n");
    program.start();
    const QString item = StatusNotifierWatcher::waitForItem();
    ASSERT_FALSE(item.isEmpty());
    const QString service = item.section('/', 0, 0);
    const QString path = "/" + item.section('/', 1);

    const QString pace = qEnvironmentVariable("OSTREL_SLOW_MS", "20");
    server.control("/control/fault", {{"kind", "slowbody"}, {"ms", pace}});
    const int before = int(server.requests().size());
    ASSERT_TRUE(Desktop::waitFor([&] { return server.requests().size() > before; }, 10000))
        << "a timed check starts";

    // Reads every 50 ms until the check's answer is in: one whole check in every case.
    QElapsedTimer check;
    check.start();
    QList<qint64> latencies;
    const qint64 checkMs = qint64(pace.toInt()) * 260 + 1000;
    while (check.elapsed() < std::min<qint64>(checkMs, 32000)) {
        QElapsedTimer read;
        read.start();
        ASSERT_FALSE(readToolTip(service, path).isEmpty());
        latencies << read.elapsed();
        Desktop::waitFor([] { return false; }, 50);
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("    %lld tool tip reads over %lld ms of a slow check: median %lld ms, "
                "90th %lld ms, slowest %lld ms\n",
                qint64(latencies.size()), check.elapsed(), latencies.at(latencies.size() / 2),
                latencies.at(latencies.size() * 9 / 10), latencies.last());
    EXPECT_GT(latencies.size(), 3) << "the reads were answered while the check was in flight";
    server.control("/control/fault", {{"kind", "none"}});
}
