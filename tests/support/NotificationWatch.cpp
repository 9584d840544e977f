/*
 * Finds the notification server by asking the bus who owns its name, and watches its traffic by
 * parsing what a dbus-monitor child process prints. The monitor starts with the object, but calls
 * are caught only once it is listening, so wait for ready() before causing any. Each query then
 * searches the whole text gathered so far, so its results cover everything since the start.
 */
#include "support/NotificationWatch.h"

#include "support/Desktop.h"

#include <QRegularExpression>
#include <QTest>

namespace
{

// Runs dbus-send and returns its printed reply, or an empty string when it exits with an error.
QString busCall(const QStringList& arguments)
{
    QProcess process;
    process.start("dbus-send", QStringList{"--session", "--print-reply"} + arguments);
    process.waitForFinished(10000);
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

// Asks the bus itself, not the server, so the question does not start one. No owner means an error
// reply, no match, and 0.
qint64 serverPid()
{
    const QString reply = busCall({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                   "string:org.freedesktop.Notifications"});
    const QRegularExpressionMatch match = QRegularExpression("uint32 (\\d+)").match(reply);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

qint64 NotificationServer::ensureRunning()
{
    if (const qint64 pid = serverPid())
        return pid;
    // The bus starts the desktop's server, with the bus's own environment.
    busCall({"--dest=org.freedesktop.Notifications", "/org/freedesktop/Notifications",
             "org.freedesktop.Notifications.GetServerInformation"});
    qint64 pid = 0;
    // The lambda stores each attempt in pid, so a timeout leaves it 0.
    Desktop::waitFor([&] { return (pid = serverPid()) != 0; }, 10000);
    return pid;
}

QStringList NotificationServer::windows()
{
    const qint64 pid = serverPid();
    return pid ? Desktop::visibleWindowsOf(pid) : QStringList();
}

NotificationCalls::NotificationCalls()
{
    m_monitor.start("dbus-monitor",
                    {"--session", "type='method_call',interface='org.freedesktop.Notifications'",
                     "type='signal',interface='org.freedesktop.Notifications'"});
}

NotificationCalls::~NotificationCalls()
{
    // dbus-monitor runs until it is ended; waiting lets the process finish before its QProcess is
    // destroyed.
    m_monitor.kill();
    m_monitor.waitForFinished();
}

bool NotificationCalls::ready()
{
    // dbus-monitor says it has become a monitor before it prints any call.
    return Desktop::waitFor([&] { return !text().isEmpty(); }, 5000);
}

// Reading drains the pipe, so output is added to m_text. Decoding all the bytes anew keeps a
// character split between two reads whole.
QString NotificationCalls::text()
{
    m_text += m_monitor.readAllStandardOutput();
    return QString::fromUtf8(m_text);
}

// The member must end its line, so "Notify" does not also count longer names that begin with it.
int NotificationCalls::count(const QString& member)
{
    // Calls made to the server's name: not those a server passes on to the desktop's shell
    // under the same interface (GNOME's).
    return int(text().count(
        QRegularExpression("destination=org\\.freedesktop\\.Notifications .*member=" + member + "$",
                           QRegularExpression::MultilineOption)));
}

// A signal printed with "uint32 7" and then "uint32 2" is notice 7 closed for reason 2, so
// closed(2) includes 7.
QList<uint> NotificationCalls::closed(uint reason)
{
    // dbus-monitor prints a signal's arguments on the lines after it.
    const QRegularExpression closedSignal(
        "member=NotificationClosed\\n\\s*uint32 (\\d+)\\n\\s*uint32 (\\d+)");
    QList<uint> ids;
    for (const QRegularExpressionMatch& match : closedSignal.globalMatch(text())) {
        if (match.captured(2).toUInt() == reason)
            ids << match.captured(1).toUInt();
    }
    return ids;
}

QList<uint> NotificationCalls::replacedIds()
{
    // Notify's second argument.
    const QRegularExpression call("destination=org\\.freedesktop\\.Notifications .*member=Notify\\n"
                                  "\\s*string .*\\n\\s*uint32 (\\d+)");
    QList<uint> ids;
    for (const QRegularExpressionMatch& match : call.globalMatch(text()))
        ids << match.captured(1).toUInt();
    return ids;
}
