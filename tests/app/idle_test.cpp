#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/NotificationWatch.h"
#include "support/PrivateBus.h"
#include "support/ProgramUnderTest.h"
#include "support/TrayHosts.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

// The idle program sleeps. Between two timed checks nothing is due, so nothing in it may wake:
// not the count of seconds toward the next check, not while it waits for a tray host that is not
// there, nor where no notification server is on the bus. A host or server that comes is told by
// the desktop (the tray's X selection, the bus's name owner change), never found by asking again
// and again.

namespace
{

// Each thread of the process: the times it went to sleep of its own accord, i.e. was woken again.
QMap<QString, qint64> wakeUps(qint64 pid)
{
    QMap<QString, qint64> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + '/' + task + "/status");
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                threads[task] = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return threads;
}

// Wake-ups between two counts: of the threads that ran throughout, and of those that started
// in between. A thread that ended took its count along (a library's worker leaving when idle).
qint64 wakeUpsBetween(const QMap<QString, qint64>& before, const QMap<QString, qint64>& after)
{
    qint64 total = 0;
    for (auto thread = after.begin(); thread != after.end(); ++thread)
        total += thread.value() - before.value(thread.key(), 0);
    return total;
}

} // namespace

TEST(Idle,
     NothingWakesTheProgramWhileNoTrayHostOrNotificationServerIsThereAndTheIconDocksWhenOneComes)
{
    if (RigTray::pid() <= 0)
        GTEST_SKIP() << "not on the test desktop";
    RigTray::stop();
    PrivateBus emptyBus(PrivateBus::Address::Kept); // no notification server, and none to start

    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    const QByteArray settings = "[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                                "\nUsername=jo@example.com\nPassword=pw\nUpdate%20Delay=5\n"
                                "Update%20On=1\nShowPopup=0\n";
    // Side by side: one where the desktop's notification server answers, one on a bus with none
    // (which tells the person in a small window instead).
    ProgramUnderTest withServer(settings);
    ProgramUnderTest noServer(settings);
    QProcessEnvironment environment = noServer.process().processEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(emptyBus.address()));
    noServer.process().setProcessEnvironment(environment);
    NotificationCalls calls;
    ASSERT_TRUE(calls.ready());
    ProgramUnderTest* const programs[] = {&withServer, &noServer};
    for (ProgramUnderTest* program : programs) {
        program->keepErrorOutput();
        program->start();
    }
    // Settled: the start-up check done, and the one-time notice of the missing tray given.
    for (ProgramUnderTest* program : programs) {
        ASSERT_TRUE(Desktop::waitFor(
            [&] { return program->errorOutput().contains("No notification area"); }, 30000))
            << program->errorOutput().toStdString();
    }
    ASSERT_TRUE(Desktop::waitFor([&] { return server.requests().size() >= 2; }));
    // The server closes that notice after a while, which the program hears of: a desktop event,
    // not the program's own. Counted from after it.
    Desktop::waitFor([&] { return !calls.closed(1).isEmpty() || !calls.closed(2).isEmpty(); },
                     30000);
    QThread::msleep(1500);

    // A tick a second toward the next check, or a look for a host or server every five seconds or
    // oftener, wakes a thread at least twice in ten seconds; a one-time timer of start-up may
    // still end within them once. The next timed check is minutes away.
    QMap<QString, qint64> before[2];
    for (int i = 0; i < 2; ++i)
        before[i] = wakeUps(programs[i]->pid());
    QThread::sleep(10);
    for (int i = 0; i < 2; ++i) {
        const qint64 woke = wakeUpsBetween(before[i], wakeUps(programs[i]->pid()));
        std::printf("wake-ups in 10 s idle with no tray host, %s: %lld\n",
                    i == 0 ? "the desktop's notification server" : "no notification server",
                    static_cast<long long>(woke));
        EXPECT_LE(woke, 1) << (i == 0 ? "with a notification server" : "with none");
    }

    // A panel that comes now gets both icons, on its own notice to the programs.
    std::optional<StatusNotifierPanel> panel;
    if (StatusNotifierPanel::installed(StatusNotifierPanel::Kind::Xfce)) {
        panel.emplace(StatusNotifierPanel::Kind::Xfce, StatusNotifierPanel::Edge::Bottom);
        ASSERT_TRUE(panel->ready());
    } else {
        ASSERT_TRUE(RigTray::start());
    }
    for (ProgramUnderTest* program : programs)
        EXPECT_TRUE(Desktop::waitFor([&] { return !program->trayIconWindow().isEmpty(); }))
            << "the icon docks when a tray host appears";
    Desktop::screenshot("idle-late-panel");
}
