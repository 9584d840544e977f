#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// The desktop's notification server as a test sees it: the real one on the test desktop's bus
// (started by the bus on the first question), the calls programs make to it, and its windows.
namespace NotificationServer
{
// Starts the desktop's server when none runs; its process id, or 0 when there is none.
qint64 ensureRunning();
// Its visible windows: the notifications on screen.
QStringList windows();
} // namespace NotificationServer

// Every call made to org.freedesktop.Notifications on the session bus from now on, and every
// signal of that interface, as dbus-monitor prints them.
class NotificationCalls
{
public:
    NotificationCalls();
    ~NotificationCalls();
    bool ready();
    // How many calls of this member ("Notify", "CloseNotification") were made to the server's
    // name.
    int count(const QString& member);
    QString text();
    // The ids of the notices the server closed for this reason (1 expired, 2 dismissed, ...).
    QList<uint> closed(uint reason);
    // Each Notify's replaces_id, in order (0: a new notice).
    QList<uint> replacedIds();

private:
    QProcess m_monitor;
    QByteArray m_text;
};
