#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

#include <unistd.h>

// A session bus of the test's own, which starts no service by itself: a notification server
// or settings daemon is there only when the test runs one. Create it before anything touches
// the session bus, i.e. as a global of the test, constructed before main().
class PrivateBus
{
public:
    explicit PrivateBus(bool exportAddress = true)
    {
        const QString config = m_dir.path() + "/bus.conf";
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write("<busconfig><type>session</type><listen>unix:dir=" + m_dir.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        QProcess daemon;
        daemon.start("dbus-daemon",
                     {"--fork", "--print-address=1", "--print-pid=1", "--config-file=" + config});
        daemon.waitForFinished(10000);
        const QList<QByteArray> lines = daemon.readAllStandardOutput().split('\n');
        m_address = lines.value(0).trimmed();
        m_pid = lines.value(1).trimmed().toLongLong();
        if (exportAddress)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_address.constData(), 1);
    }
    // The bus outlives the test process by a moment: GLib's own connection to it (opened by
    // GSettings) ends the process with SIGTERM when its bus goes away first.
    ~PrivateBus()
    {
        if (m_pid > 0)
            QProcess::startDetached(
                "/bin/sh", {"-c", "while kill -0 $0 2>/dev/null; do sleep 0.2; done; kill $1",
                            QString::number(getpid()), QString::number(m_pid)});
    }

    QByteArray address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    qint64 m_pid = 0;
    QByteArray m_address;
};
