#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>

#include <unistd.h>

// A session bus of the test's own.
//  - Address::Exported (the default) makes it this process's session bus: create it before
//    anything touches the session bus, i.e. as a global of the test, constructed before main().
//    It ends just after the test process: the keyring library and GLib's own connection to it
//    (opened by GSettings) end the process with SIGTERM when their bus goes away first.
//    Address::Kept leaves the process's session bus alone; only address() names it, and it ends
//    with this object, with every service it started.
//  - Services::None (the default): it starts no service by itself, so a notification server or
//    settings daemon is there only when the test runs one. Services::Desktop: it starts the
//    desktop's services when asked, from the session bus's standard directories, with the
//    environment given (where those directories are, and what the services see).
class PrivateBus
{
public:
    enum class Address { Exported, Kept };
    enum class Services { None, Desktop };

    explicit PrivateBus(
        Address address = Address::Exported, Services services = Services::None,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
        : m_exported(address == Address::Exported)
    {
        const QString config = m_dir.path() + "/bus.conf";
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write("<busconfig><type>session</type><listen>unix:dir=" + m_dir.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth>" +
                   (services == Services::Desktop ? "<standard_session_servicedirs/>" : "") +
                   "<policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        // Forked, the bus leads a process group of its own, which the services it starts join.
        QProcess daemon;
        daemon.setProcessEnvironment(environment);
        daemon.start("dbus-daemon",
                     {"--fork", "--print-address=1", "--print-pid=1", "--config-file=" + config});
        daemon.waitForFinished(10000);
        const QList<QByteArray> lines = daemon.readAllStandardOutput().split('\n');
        m_address = lines.value(0).trimmed();
        m_pid = lines.value(1).trimmed().toLongLong();
        if (m_exported)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_address.constData(), 1);
    }
    ~PrivateBus()
    {
        if (m_pid <= 0)
            return;
        if (!m_exported) {
            ::kill(-pid_t(m_pid), SIGTERM);
            return;
        }
        QProcess::startDetached(
            "/bin/sh", {"-c", "while kill -0 $0 2>/dev/null; do sleep 0.2; done; kill -- -$1",
                        QString::number(getpid()), QString::number(m_pid)});
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QByteArray address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    bool m_exported;
    qint64 m_pid = 0;
    QByteArray m_address;
};
